// vantor-service: the local Google-compatible service on 127.0.0.1.
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <mutex>
#include <string>
#include <vector>

#include "vantor/service/Service.h"

namespace {

using vantor::service::Options;
using vantor::service::PeopleFault;
using vantor::service::PhotoFault;

const char* const kUsage =
    "usage: vantor-service [--port N] [--people DIR] [--write-app-config FILE] [options]\n"
    "  --port N                  listen on 127.0.0.1:N (0, the default, picks a free port)\n"
    "  --people DIR              one person per JPEG/PNG in DIR (people.json or people.csv name and order them)\n"
    "  --write-app-config FILE   write the app's configuration (KEY=value lines, mode 0600) for this service;\n"
    "                            its AUTH_URL, the sign-in address with this start's key, is nowhere else\n"
    "  --state FILE              keep refresh tokens (hashed) and the key of the people's ids in FILE\n"
    "  --client-id ID            the accepted OAuth client id\n"
    "  --client-secret-file FILE the accepted client secret, read from the first line of FILE\n"
    "  --rotate-refresh-tokens   each refresh answers a new refresh token and retires the old one\n"
    "  --static DIR              also serve the files of DIR read-only under /static/\n"
    "  --quiet                   no request log on standard error\n"
    "  -h, --help                show this and exit\n"
    "fault injection, for tests (all off by default):\n"
    "  --fault-delay=MS                    wait MS milliseconds before handling every request\n"
    "  --fault-photo=I:KIND                photo I (0-based, best order) fails; KIND is one of\n"
    "                                      404, 500, reset, stall, not-image, oversized (repeatable)\n"
    "  --fault-people=KIND                 the people feed is not-json, no-items, empty or server-error\n"
    "  --fault-refresh=invalid-grant       every refresh grant is refused with invalid_grant\n";

// Ends the program with status 2, while a failed start gives 1. Being noreturn lets number end
// without a return value and lets the checks in main go on without an else.
[[noreturn]] void usage(const std::string& problem)
{
    std::cerr << "vantor-service: " << problem << "\n" << kUsage;
    std::exit(2);
}

// stoi stops at the first character that is not a digit, so used is compared with the length:
// "80x" gives 2 of 3 and is refused. Text without digits or too big for an int throws, and ends in
// the same message as a negative number.
int number(const std::string& text, const std::string& flag)
{
    try {
        std::size_t used = 0;
        const int v = std::stoi(text, &used);
        if (used == text.size() && v >= 0) return v;
    } catch (const std::exception&) {
    }
    usage(flag + ": not a whole number: " + text);
}

// Splits "3:stall" at the first colon into photo 3 and its kind. Naming the same photo again
// overwrites the earlier fault, and an empty index fails in number.
void photoFault(Options& o, const std::string& value)
{
    const std::size_t colon = value.find(':');
    if (colon == std::string::npos) usage("--fault-photo expects I:KIND, got " + value);
    const int index = number(value.substr(0, colon), "--fault-photo");
    const std::string kind = value.substr(colon + 1);
    static const std::pair<const char*, PhotoFault> kinds[] = {
        {"404", PhotoFault::NotFound}, {"500", PhotoFault::ServerError},    {"reset", PhotoFault::Reset},
        {"stall", PhotoFault::Stall},  {"not-image", PhotoFault::NotImage}, {"oversized", PhotoFault::Oversized}};
    for (const auto& [name, fault] : kinds) {
        if (kind == name) {
            o.faults.photos[index] = fault;
            return;
        }
    }
    usage("--fault-photo: unknown kind " + kind);
}

}  // namespace

// Reads the options, sets the file limit and signal handling, starts the service and then sleeps
// until a stop signal. The options must be complete before the service is built from them. The
// status is 0 after help or a normal stop.
int main(int argc, char** argv)
{
    Options options;
    std::string appConfigFile;
    bool quiet = false;
    std::vector<std::string> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i], value;
        const std::size_t eq = arg.find('=');
        // Splits at the first equals sign only, so a value may contain more: "--people=/a=b" gives
        // "/a=b". Arguments without two leading dashes are left whole.
        const bool inlineValue = arg.rfind("--", 0) == 0 && eq != std::string::npos;
        if (inlineValue) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
        }
        // Taking the value from the following argument advances i, so the loop does not read it as
        // an option. It is taken whatever it looks like, even with leading dashes.
        const auto next = [&]() -> std::string {
            if (inlineValue) return value;
            if (i + 1 >= args.size()) usage(arg + " needs a value");
            return args[++i];
        };
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        } else if (arg == "--port") {
            const int p = number(next(), arg);
            // Without this check the cast to 16 bits would turn 65536 into 0, which asks for a
            // free port.
            if (p > 65535) usage("--port: out of range");
            options.port = static_cast<std::uint16_t>(p);
        } else if (arg == "--people") {
            options.peopleDir = next();
        } else if (arg == "--write-app-config") {
            appConfigFile = next();
        } else if (arg == "--state") {
            options.stateFile = next();
        } else if (arg == "--client-id") {
            options.clientId = next();
        } else if (arg == "--client-secret-file") {
            // Read from a file: a secret on the command line would show in every process listing.
            const std::string file = next();
            std::ifstream in(file);
            if (!in || !std::getline(in, options.clientSecret) || options.clientSecret.empty()) {
                usage("--client-secret-file: cannot read a secret from " + file);
            }
        } else if (arg == "--rotate-refresh-tokens") {
            options.rotateRefreshTokens = true;
        } else if (arg == "--static") {
            options.staticDir = next();
        } else if (arg == "--quiet") {
            quiet = true;
        } else if (arg == "--fault-delay") {
            options.faults.delayPerRequest = std::chrono::milliseconds(number(next(), arg));
        } else if (arg == "--fault-photo") {
            photoFault(options, next());
        } else if (arg == "--fault-people") {
            const std::string kind = next();
            if (kind == "not-json")
                options.faults.people = PeopleFault::NotJson;
            else if (kind == "no-items")
                options.faults.people = PeopleFault::NoItems;
            else if (kind == "empty")
                options.faults.people = PeopleFault::Empty;
            else if (kind == "server-error")
                options.faults.people = PeopleFault::ServerError;
            else
                usage("--fault-people: unknown kind " + kind);
        } else if (arg == "--fault-refresh") {
            if (next() != "invalid-grant") usage("--fault-refresh: the only kind is invalid-grant");
            options.faults.refuseRefresh = true;
        } else {
            // args[i] still holds the whole argument, whereas arg has lost its "=value" part.
            usage("unknown argument " + args[i]);
        }
    }
    // Being static, it needs no capture, and every copy of the lambda locks the same mutex, which
    // keeps lines from different threads whole.
    static std::mutex logMutex;
    options.log = [quiet](const std::string& line) {
        // quiet drops ordinary lines but lets warnings and errors through, told apart by their
        // prefix.
        if (quiet && line.rfind("warning: ", 0) != 0 && line.rfind("error: ", 0) != 0) return;
        std::lock_guard lock(logMutex);
        std::cerr << line << '\n';
    };

    // Room for as many connections as the service holds (the usual soft limit is 1024).
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < 4096) {
        // A process may raise its soft limit up to the hard one without privileges; with a hard
        // limit of 2048, 2048 is set. A failure is ignored and the old limit stays.
        files.rlim_cur = std::min<rlim_t>(files.rlim_max, 4096);
        ::setrlimit(RLIMIT_NOFILE, &files);
    }

    // Block the stop signals before any thread starts, then wait for one on this thread.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    // New threads inherit this mask, so the signals' default action does not end the process. One
    // that arrives during start stays pending, and sigwait then returns at once.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a connection the client has closed would otherwise kill the process; now the
    // write fails with an error.
    std::signal(SIGPIPE, SIG_IGN);

    vantor::service::Service service(options);
    try {
        service.start();
        // Comes after start, so a start that throws writes no configuration.
        if (!appConfigFile.empty()) service.writeAppConfig(appConfigFile);
    } catch (const std::exception& e) {
        std::cerr << "vantor-service: " << e.what() << '\n';
        return 1;
    }
    // endl flushes at once; piped output is otherwise buffered, and a script would be left waiting
    // for the address.
    std::cout << service.baseUrl() << std::endl;  // the first line: scripts read the address here
    std::cerr << "vantor-service: " << service.peopleCount() << " people; stop with Ctrl-C\n";
    int received = 0;
    // Takes the signal in ordinary code and not in a handler, so the stop call below is not bound
    // by the limits on signal handlers.
    sigwait(&stopSignals, &received);
    service.stop();
    return 0;
}
