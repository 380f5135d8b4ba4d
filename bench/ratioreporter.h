#ifndef RATIOREPORTER_H
#define RATIOREPORTER_H

#include <benchmark/benchmark.h>

#include <map>
#include <string>

// The console report with one line more at its end: how many times as fast
// one benchmark ran as another of the same run, from the medians where a
// benchmark was repeated.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    RatioReporter(std::string fast, std::string slow);

    void ReportRuns(const std::vector<Run> &runs) override;
    void Finalize() override;

private:
    std::string fastName;
    std::string slowName;
    std::map<std::string, double> timeByName;
};

#endif
