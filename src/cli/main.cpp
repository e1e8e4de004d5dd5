// `vantor`: the Vantor+ app on the command line.
#include <malloc.h>

#include <QCoreApplication>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/Args.h"
#include "cli/CollageFile.h"
#include "cli/HiddenCommand.h"
#include "cli/OpenScreen.h"
#include "cli/Session.h"

int main(int argc, char** argv)
{
    // A render allocates and frees some hundreds of blocks of 100 KB to 16 MB (the photos, the PNG's
    // bands) on several threads. glibc maps each such block on its own and unmaps it when it is
    // freed, and every unmap stops the other threads to flush their address translations; kept
    // in the heap, they are reused (a 3x render 6 to 7 ms faster). A command lives for one render.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    using namespace vantor::cli;
    std::vector<std::string> words(argv + 1, argv + argc);
    if (asksForScreen(words)) return openScreen(words);
    // `vantor help render` is `vantor render --help`.
    if (words.size() == 2 && words[0] == "help") words = {words[1], "--help"};
    if (words.size() == 1 && (words[0] == "--help" || words[0] == "-h" || words[0] == "help")) {
        std::fputs(usage(), stdout);
        return 0;
    }
    const auto parsed = parseArgs(words);
    if (!parsed.args) {
        std::fprintf(stderr, "vantor: %s\n%s", parsed.error.c_str(), usage());
        return 2;
    }
    if (parsed.args->help) {
        std::fputs(usage(parsed.args->command), stdout);
        return 0;
    }
    const Args::Command command = parsed.args->command;
    if (command == Args::Command::Hide || command == Args::Command::Unhide || command == Args::Command::Hidden) {
        QCoreApplication application(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("vantor"));
        return runHiddenCommand(*parsed.args);
    }
    // A collage that cannot be written is known before anything is downloaded.
    if (parsed.args->command == Args::Command::Render) {
        std::vector<CollageFile> targets{*chooseCollageFile(parsed.args->out).file};
        if (parsed.args->shareOut) targets.push_back(CollageFile{*parsed.args->shareOut});
        for (const CollageFile& target : targets) {
            if (auto problem = checkWritable(target)) {
                std::fprintf(stderr, "vantor: cannot write %s\n", problem->c_str());
                return 1;
            }
        }
    }

    // Nothing here draws on a screen (photos decode with libjpeg-turbo and libpng, the local service
    // draws its own portraits), so a core application needs no display and no platform plugin.
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vantor"));

    Session session(*parsed.args);
    if (const auto code = session.start()) return *code;
    return QCoreApplication::exec();
}
