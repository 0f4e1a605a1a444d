// Shared by the benchmark programs that print ratios after the usual table: a console reporter
// that also remembers each benchmark's time per iteration.
#ifndef PLOVEX_BENCH_BENCHSUPPORT_H
#define PLOVEX_BENCH_BENCHSUPPORT_H

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace plovexbench {

// Prints the usual table and remembers each benchmark's time per iteration, in the benchmark's
// own unit, keyed by its name without the aggregate suffix ("BM_Foo/1000").  With
// --benchmark_repetitions the median stands for the name; else the single run does.  Runs that
// stopped with an error are left out, so no ratio is built on them.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
   void ReportRuns(const std::vector<Run>& runs) override
   {
      benchmark::ConsoleReporter::ReportRuns(runs);
      for (const Run& r : runs)
      {
         if ((r.iterations <= 0) || (r.error_occurred)) continue;
         const std::string name = r.run_name.str();
         // The aggregates arrive after the repetitions they sum up, so the median overrides.
         if (r.run_type == Run::RT_Aggregate)
         {
            if (r.aggregate_name == "median") _timePerIter[name] = r.GetAdjustedRealTime();
         }
         else if (_timePerIter.count(name) == 0) _timePerIter[name] = r.GetAdjustedRealTime();
      }
   }

   // The time per iteration of (name), or a negative value when it did not run.
   double TimePerIteration(const std::string& name) const
   {
      const auto it = _timePerIter.find(name);
      return (it == _timePerIter.end()) ? -1.0 : it->second;
   }

   // time(num) / time(den), or a negative value unless both ran and took some time.
   double Ratio(const std::string& num, const std::string& den) const
   {
      const double a = TimePerIteration(num), b = TimePerIteration(den);
      return ((a > 0.0) && (b > 0.0)) ? a / b : -1.0;
   }

   // Every recorded time per iteration, by name.
   const std::map<std::string, double>& TimesPerIteration() const { return _timePerIter; }

private:
   std::map<std::string, double> _timePerIter;
};

}  // namespace plovexbench

#endif
