/*
 * Prints the usual console report, then one extra closing line that compares two named benchmarks.
 * ReportRuns records one time per function name as runs arrive; Finalize reads the two named
 * times.
 */
#include "ratioreporter.h"

#include <iomanip>
#include <utility>
#include <ostream>

namespace {

// One time per benchmark: its median when it was repeated, otherwise its
// only run.
bool standsForItsBenchmark(const benchmark::BenchmarkReporter::Run &run)
{
    if (run.error_occurred)
        return false;
    if (run.run_type == benchmark::BenchmarkReporter::Run::RT_Aggregate)
        return run.aggregate_name == "median";
    // A repeated benchmark's single repetitions are skipped, so only its median aggregate is
    // recorded.
    return run.repetitions <= 1;
}

} // namespace

RatioReporter::RatioReporter(std::string fast, std::string slow)
    : fastName(std::move(fast))
    , slowName(std::move(slow))
{
}

void RatioReporter::ReportRuns(const std::vector<Run> &runs)
{
    ConsoleReporter::ReportRuns(runs);
    for (const Run &run : runs) {
        if (standsForItsBenchmark(run))
            timeByName[run.run_name.function_name] = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
    }
}

void RatioReporter::Finalize()
{
    const auto fast = timeByName.find(fastName);
    const auto slow = timeByName.find(slowName);
    // Prints nothing if either benchmark did not run or the fast time is zero.
    if (fast == timeByName.end() || slow == timeByName.end() || fast->second <= 0.0)
        return;
    // For example, medians of 300 and 100 microseconds print 3.0.
    GetOutputStream() << fastName << " is " << std::fixed << std::setprecision(1) << slow->second / fast->second
                      << " times as fast as " << slowName << " in this run\n";
}
