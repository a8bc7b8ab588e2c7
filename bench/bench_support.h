#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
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
