// The settings file (a JSON object of text values) as the app reads it at start.
#include "Check.h"

#include "qt/QtSettingsStore.h"

using namespace vantor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const qt::SettingsFileRead read = qt::readSettingsFile(bytes);
    fuzz::check(read.problem.empty() || read.values.empty(), "a refused file gives no values");
    return 0;
}
