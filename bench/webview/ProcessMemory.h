#pragma once
// What the benchmarks of the sign-in view measure: resident memory (RSS and PSS from
// /proc/PID/smaps_rollup) of this process and every process it started, and the event loop
// run for a while or until something holds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QTimer>

#include <unistd.h>

namespace vantor::bench {

struct Memory {
    double rssMb = 0;
    double pssMb = 0;
    int processes = 0;
};

// Finds the line that starts with the field name and a colon; std::stol skips the padding and
// stops at the unit, so "Pss:    2048 kB" gives 2048. The colon keeps "Pss" from matching
// "Pss_Anon". A process that has ended by now counts as 0.
inline long rollupKb(int pid, const std::string& field)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
    return 0;
}

inline std::map<int, int> parents()
{
    std::map<int, int> parentOf;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const int pid = entry.toInt(&number);
        if (!number) continue;
        std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
        std::string stat;
        std::getline(in, stat);
        // The command name is in parentheses and may hold spaces or parentheses itself, so the
        // fields are taken from behind the last one: "12 (a b) S 7" leaves "S 7", which gives ppid
        // 7. A process that ended after the listing leaves an empty line and is skipped.
        const auto close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(stat.substr(close + 2));
        char state;
        int ppid;
        rest >> state >> ppid;
        parentOf[pid] = ppid;
    }
    return parentOf;
}

// This process and all its descendants, without the provider's process.
inline Memory measure(int skip)
{
    const auto parentOf = parents();
    std::vector<int> family{static_cast<int>(::getpid())};
    // Goes by index because push_back may move the vector's storage while the walk still runs. The
    // children of the skipped process are left out as well, since their parent never joins the
    // family.
    for (std::size_t i = 0; i < family.size(); ++i)
        for (const auto& [pid, ppid] : parentOf)
            if (ppid == family[i] && pid != skip) family.push_back(pid);
    Memory m;
    if (qEnvironmentVariableIsSet("VANTOR_BENCH_VERBOSE"))
        for (int pid : family) {
            std::ifstream cmd("/proc/" + std::to_string(pid) + "/cmdline");
            std::string c;
            std::getline(cmd, c);
            // The arguments are separated by NUL bytes, and the first of them would end the %s
            // output.
            for (char& ch : c)
                if (ch == '\0') ch = ' ';
            std::printf("    %d %6.1f MB PSS  %.100s\n", pid, static_cast<double>(rollupKb(pid, "Pss")) / 1024.0,
                        c.c_str());
        }
    for (int pid : family) {
        // RSS counts a shared page in full for each process that maps it, so this sum is too high
        // by the sharing; PSS divides such pages among their users and adds up properly.
        m.rssMb += static_cast<double>(rollupKb(pid, "Rss")) / 1024.0;
        m.pssMb += static_cast<double>(rollupKb(pid, "Pss")) / 1024.0;
        ++m.processes;
    }
    return m;
}

// The event loop runs as the app's own does, sleeping until something happens: a loop that
// spun on processEvents() would keep the app's thread busy polling and skew what it measures.
inline void runFor(std::chrono::milliseconds span)
{
    QEventLoop loop;
    QTimer::singleShot(span, &loop, &QEventLoop::quit);
    loop.exec();
}

// `done` is asked each time the loop has handled what was pending and is about to sleep.
inline bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(30))
{
    if (done()) return true;
    QEventLoop loop;
    QTimer::singleShot(limit, &loop, [&loop] { loop.exit(1); });
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &loop, [&] {
        if (done()) loop.exit(0);
    });
    return loop.exec() == 0;
}

inline double median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    // For an even count the mean of the middle two: {1, 2, 4, 9} gives 3. The vector is a copy, so
    // sorting leaves the caller's order alone.
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

inline void print(const char* what, const Memory& m)
{
    std::printf("%-34s %7.1f MB RSS  %7.1f MB PSS  (%d processes)\n", what, m.rssMb, m.pssMb, m.processes);
}


}  // namespace vantor::bench
