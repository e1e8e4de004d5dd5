#include "launch/Installation.h"

#include <system_error>

namespace vantor::launch {

namespace {

// "a/b/c" ends with "b/c": compared folder by folder, never by characters ("xbin" is not "bin").
bool endsWith(const std::filesystem::path& folder, const std::filesystem::path& tail)
{
    auto f = folder.end();
    auto t = tail.end();
    while (t != tail.begin()) {
        if (f == folder.begin()) return false;
        --f;
        --t;
        if (*f != *t) return false;
    }
    return true;
}

std::filesystem::path stripped(std::filesystem::path folder, const std::filesystem::path& tail)
{
    for (auto part = tail.begin(); part != tail.end(); ++part) folder = folder.parent_path();
    return folder;
}

bool inBuildTree(const std::filesystem::path& program)
{
    const std::filesystem::path tree(VANTOR_BUILD_TREE);
    const auto relative = program.lexically_relative(tree);
    return !relative.empty() && *relative.begin() != "..";
}

}  // namespace

const InstallLayout& installLayout()
{
    static const InstallLayout layout{VANTOR_INSTALL_BINDIR, VANTOR_INSTALL_LIBEXECDIR, VANTOR_INSTALL_DATADIR};
    return layout;
}

std::optional<std::filesystem::path> installPrefix(const std::filesystem::path& program, const InstallLayout& layout)
{
    const auto folder = program.lexically_normal().parent_path();
    for (const auto* tail : {&layout.bin, &layout.libexec}) {
        if (!tail->empty() && endsWith(folder, *tail)) return stripped(folder, *tail);
    }
    return std::nullopt;
}

std::filesystem::path runningProgram()
{
    std::error_code error;
    auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path{} : self;
}

std::filesystem::path helperProgram(std::string_view name, const std::filesystem::path& built)
{
    const auto self = runningProgram();
    if (self.empty()) return {};
    if (auto prefix = installPrefix(self, installLayout())) return *prefix / installLayout().libexec / name;
    if (inBuildTree(self)) return built;
    return {};
}

std::filesystem::path dataDir()
{
    const auto self = runningProgram();
    if (self.empty()) return {};
    if (auto prefix = installPrefix(self, installLayout())) return *prefix / installLayout().data;
    if (inBuildTree(self)) return std::filesystem::path(VANTOR_BUILD_TREE) / installLayout().data;
    return {};
}

}  // namespace vantor::launch
