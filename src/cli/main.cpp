// `vantor`: the Vantor+ app on the command line.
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
