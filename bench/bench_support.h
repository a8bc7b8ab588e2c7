#pragma once

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QFile>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>

// Lines the bench script collects: one per comparison and per absolute figure.
namespace lirune::bench {

inline void printRatio(const std::string &name, double ours, double floor) {
    std::printf("ratio %s %.3f\n", name.c_str(), floor > 0 ? ours / floor : 0.0);
}

inline void printFigure(const std::string &name, double value, const std::string &unit) {
    std::printf("figure %s %.3f %s\n", name.c_str(), value, unit.c_str());
}

// CPU time of this thread in ms: what the UI thread works, without the time
// a loaded machine keeps it waiting.
inline double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// The resident memory of this process in MiB.
inline double residentMiB() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// Collects per-benchmark real time (ns per iteration) so main() can print
// ratios after the run.
class Collector : public benchmark::ConsoleReporter {
public:
    // Plain text whatever --benchmark_color says: the table goes to logs, and
    // the colour reset it would leave at the start of the next line would
    // hide the first figure line from a reader matching line starts.
    Collector() : benchmark::ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const auto &r : runs) {
            if (r.run_type == Run::RT_Iteration) nsPerIter[r.benchmark_name()] = r.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double ns(const std::string &name) const {
        auto it = nsPerIter.find(name);
        return it == nsPerIter.end() ? 0 : it->second;
    }
    std::map<std::string, double> nsPerIter;
};

} // namespace lirune::bench
