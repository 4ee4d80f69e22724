// The benchmarks' runs of other programs: a program started with its standard streams on
// /dev/null and waited for, with its wall time and peak memory; the median of a side's
// times; the benchmark's own executable, which a benchmark starts again as a child so that a
// measured part has a process (and a peak) of its own. Needs only the C and C++ libraries.
#ifndef BENCH_BENCH_PROCESS_H
#define BENCH_BENCH_PROCESS_H

#include <string>
#include <vector>

namespace bench {

struct Run {
  double seconds = 0;      // from just before the start to the end of the wait
  long peakKilobytes = 0;  // ru_maxrss of the child (and of the children it waited for)
  int waitStatus = -1;     // as wait4 gave it
  // The exit status, or -1 when the child did not exit normally.
  int exitStatus() const;
  double peakMegabytes() const { return peakKilobytes / 1024.0; }
};

// Runs args (args[0] looked up on PATH when it holds no slash) with standard input, output
// and error on /dev/null, in directory when one is given, and waits for it. A program that
// cannot be started ends as a shell reports it, with status 127.
Run runProcess(const std::vector<std::string>& args, const std::string& directory = "");

double median(std::vector<double> values);

// The path of this program's executable, or fallback when /proc cannot tell it.
std::string ownExecutable(const char* fallback);

}  // namespace bench

#endif  // BENCH_BENCH_PROCESS_H
