#pragma once
// Where the running program's own files are. An installed program lives in the prefix's bin/
// or libexec/vantor/ folder and finds the rest under the same prefix, wherever the prefix was
// moved (a DESTDIR staging folder, a package); a program of the build tree finds the build
// tree's programs and its copy of the data. Nothing is read from the source tree.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vantor::launch {

// The folders of an installation, relative to its prefix (from GNUInstallDirs at configure time).
struct InstallLayout {
    std::filesystem::path bin;      // "bin"
    std::filesystem::path libexec;  // "libexec/vantor"
    std::filesystem::path data;     // "share/vantor"
};

// The layout this build installs with.
const InstallLayout& installLayout();

// The prefix a program at `program` is installed under: its folder is the layout's bin or
// libexec folder under that prefix. Absent for a program elsewhere (the build tree).
std::optional<std::filesystem::path> installPrefix(const std::filesystem::path& program, const InstallLayout& layout);

// The running program (/proc/self/exe); empty when it cannot be read.
std::filesystem::path runningProgram();

// A helper program of the app, `name`: under an installed program's prefix, in the libexec
// folder; from a program of the build tree, `built` (its place in the build tree). Empty when
// neither applies (a program copied somewhere by hand).
std::filesystem::path helperProgram(std::string_view name, const std::filesystem::path& built);

// The app's read-only data: the installed share/vantor folder, or the build tree's copy of it
// (vantor_data_files in CMake puts a file in both); empty for a program copied somewhere by hand.
std::filesystem::path dataDir();

// The pages installed with the app (assets/pages), in dataDir()'s "pages" folder.
inline constexpr std::string_view kMakerPage = "maker.html";
inline constexpr std::string_view kTipsPage = "tips.html";

// The address of installed page `name` ("file:///.../share/vantor/pages/maker.html", the path
// percent-encoded); empty when it is not there.
std::string installedPage(std::string_view name);

}  // namespace vantor::launch
