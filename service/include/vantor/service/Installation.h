#pragma once
// Where an installed program's prefix is: its folder is the prefix's bin/ or libexec/vantor/
// (the folders are the build's, from GNUInstallDirs). Every program of the app finds what it
// installs with relative to that prefix, so any prefix, a DESTDIR staging folder or a package
// works; the service's face plugin and the launch code's helpers and data share this one rule.
#include <filesystem>
#include <initializer_list>
#include <optional>

namespace vantor::service {

// "a/b/c" ends with "b/c": compared folder by folder, never by characters ("xbin" is not "bin").
inline bool endsWithFolders(const std::filesystem::path& folder, const std::filesystem::path& tail)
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

// The prefix a program at `program` is installed under, when its folder is one of `folders`
// (relative to a prefix) under it; absent for a program elsewhere (the build tree).
inline std::optional<std::filesystem::path> installPrefix(const std::filesystem::path& program,
                                                          std::initializer_list<std::filesystem::path> folders)
{
    const auto folder = program.lexically_normal().parent_path();
    for (const auto& tail : folders) {
        if (tail.empty() || !endsWithFolders(folder, tail)) continue;
        auto prefix = folder;
        for (auto part = tail.begin(); part != tail.end(); ++part) prefix = prefix.parent_path();
        return prefix;
    }
    return std::nullopt;
}

// Whether `program` lies inside the folder `tree` (a build tree).
inline bool inFolder(const std::filesystem::path& program, const std::filesystem::path& tree)
{
    const auto relative = program.lexically_normal().lexically_relative(tree);
    return !relative.empty() && *relative.begin() != "..";
}

}  // namespace vantor::service
