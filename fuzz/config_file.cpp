// The app's configuration file (KEY=value lines): what it accepts passes the same checks as
// any configuration.
#include "Check.h"

#include "core/Config.h"
#include "launch/ConfigFile.h"

using namespace vantor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const launch::ConfigLoad load = launch::parseConfig(fuzz::text(data, size));
    if (load.config) {
        // One that names no provider gives only the pages, for the embedded service's provider.
        fuzz::check(!(load.provider ? core::validateConfig(*load.config) : core::validatePages(*load.config)),
                    "an accepted configuration is valid");
    } else {
        fuzz::check(!load.error.empty(), "a refused configuration says why");
    }
    return 0;
}
