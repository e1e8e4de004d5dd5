// `vantor`: the Vantor+ app on the command line.
#include <QCoreApplication>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/Args.h"
#include "cli/Session.h"

int main(int argc, char** argv)
{
    std::vector<std::string> words(argv + 1, argv + argc);
    if (words.size() == 1 && (words[0] == "--help" || words[0] == "-h" || words[0] == "help")) {
        std::fputs(vantor::cli::usage(), stdout);
        return 0;
    }
    const auto parsed = vantor::cli::parseArgs(words);
    if (!parsed.args) {
        std::fprintf(stderr, "vantor: %s\n%s", parsed.error.c_str(), vantor::cli::usage());
        return 2;
    }

    // Nothing here draws on a screen (photos decode with Qt's image readers, the local service
    // draws its own portraits), so a core application needs no display and no platform plugin.
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vantor"));

    vantor::cli::Session session(*parsed.args);
    if (const auto code = session.start())
        return *code;
    return QCoreApplication::exec();
}
