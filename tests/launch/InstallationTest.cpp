#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "launch/Installation.h"

namespace vantor::launch {
namespace {

struct PrefixCase {
    const char* program;
    std::optional<std::string> prefix;
};

TEST(InstallPrefix, IsFoundFromTheProgramsOwnFolderUnderAnyPrefix)
{
    const InstallLayout layout{"bin", "libexec/vantor", "share/vantor"};
    const std::vector<PrefixCase> cases{
        {"/usr/bin/vantor", "/usr"},
        {"/usr/libexec/vantor/vantor-screen", "/usr"},
        {"/tmp/stage/usr/local/bin/vantor", "/tmp/stage/usr/local"},  // a DESTDIR staging folder
        {"/opt/v/bin/../bin/vantor", "/opt/v"},
        {"/home/a/build/src/cli/vantor", std::nullopt},  // the build tree
        {"/home/a/xbin/vantor", std::nullopt},           // folders, not characters
        {"/usr/libexec/vantor-screen", std::nullopt},    // libexec, but not the app's own folder
        {"/vantor", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        const auto prefix = installPrefix(c.program, layout);
        ASSERT_EQ(prefix.has_value(), c.prefix.has_value());
        if (prefix) {
            EXPECT_EQ(prefix->string(), *c.prefix);
        }
    }
}

TEST(InstallPrefix, FollowsTheLayoutTheBuildInstallsWith)
{
    const InstallLayout layout{"games", "lib/vantor", "share/games/vantor"};
    EXPECT_EQ(installPrefix("/usr/games/vantor", layout), std::filesystem::path("/usr"));
    EXPECT_EQ(installPrefix("/usr/lib/vantor/vantor-screen", layout), std::filesystem::path("/usr"));
    EXPECT_EQ(installPrefix("/usr/bin/vantor", layout), std::nullopt);
}

TEST(Installation, AProgramOfTheBuildTreeFindsTheBuildTreesHelpersAndData)
{
    // This test program lives in the build tree, as `vantor` and the screen do before an install.
    EXPECT_EQ(helperProgram("vantor-screen", "/built/vantor-screen"), std::filesystem::path("/built/vantor-screen"));
    EXPECT_EQ(dataDir(), std::filesystem::path(VANTOR_BUILD_TREE) / installLayout().data);
}

}  // namespace
}  // namespace vantor::launch
