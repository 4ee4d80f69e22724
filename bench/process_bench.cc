// Capturing a child's output: a child writes the same amount to standard output and to
// standard error at once. The capture keeps pace with the child when bytes per second stay
// the same as the size grows. Rates are of wall time: the child's work is part of the cost.
#include <string>

#include <benchmark/benchmark.h>

#include "core/sstring.h"
#include "platform/platform_impl.h"

namespace {

void BM_CaptureBothStreams(benchmark::State& state) {
  const long size = state.range(0) << 20;
  const unsigned expected = static_cast<unsigned>(size);
  const std::string count = std::to_string(size);
  const SString command(("head -c " + count + " /dev/zero >&2 & head -c " + count +
                         " /dev/zero; wait")
                            .c_str());
  PlatformImpl::hideUI(0);  // progress is counted, no dots printed
  for (auto _ : state) {
    SString out;
    SString err;
    PlatformImpl::executeProcess(command, "", false, true, true, &out, &err);
    if (out.length() != expected || err.length() != expected) {
      state.SkipWithError("the captured output is incomplete");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * 2 * size);
}
BENCHMARK(BM_CaptureBothStreams)
    ->Arg(1)
    ->Arg(8)
    ->Arg(64)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
