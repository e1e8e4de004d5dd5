/*
 * Works out where the program's files are from the running program's own path, looked up again on
 * each call. helperProgram and dataDir both try an installed prefix first, then the build tree,
 * and return an empty path when neither fits. installedPage builds on dataDir and turns a page
 * found there into a URL.
 */
#include "launch/Installation.h"

#include <system_error>

#include <QFile>
#include <QString>
#include <QUrl>

#include <vantor/service/Installation.h>

namespace vantor::launch {

namespace {

bool inBuildTree(const std::filesystem::path& program)
{
    return service::inFolder(program, VANTOR_BUILD_TREE);
}

}  // namespace

const InstallLayout& installLayout()
{
    static const InstallLayout layout{VANTOR_INSTALL_BINDIR, VANTOR_INSTALL_LIBEXECDIR, VANTOR_INSTALL_DATADIR};
    return layout;
}

std::optional<std::filesystem::path> installPrefix(const std::filesystem::path& program, const InstallLayout& layout)
{
    return service::installPrefix(program, {layout.bin, layout.libexec});
}

std::filesystem::path runningProgram()
{
    std::error_code error;
    auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    // A failed read becomes an empty path instead of an exception; the callers test for it before
    // going on.
    return error ? std::filesystem::path{} : self;
}

std::filesystem::path helperProgram(std::string_view name, const std::filesystem::path& built)
{
    const auto self = runningProgram();
    if (self.empty()) return {};
    // Tried before the build tree, so a copy installed inside that tree still uses its own prefix.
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

std::string installedPage(std::string_view name)
{
    const std::filesystem::path data = dataDir();
    if (data.empty()) return {};
    const std::filesystem::path page = data / "pages" / name;
    std::error_code error;
    if (!std::filesystem::is_regular_file(page, error)) return {};
    // FullyEncoded keeps the address valid for any folder name: a space becomes %20.
    return QUrl::fromLocalFile(QFile::decodeName(page.c_str())).toString(QUrl::FullyEncoded).toStdString();
}

}  // namespace vantor::launch
