// Texts: the evaluation of instruction expressions that hold many variable references, and
// the growth of SString by many small appends. Both are linear when items per second stay
// the same as the count grows.
#include <string>

#include <benchmark/benchmark.h>

#include "core/sstring.h"
#include "driver/launcher.h"
#include "script/instructions.h"
#include "tagfile/tag_file.h"

namespace {

void BM_EvalExprReferences(benchmark::State& state) {
  const long references = state.range(0);
  Launcher::setStringVariable(1, SString("C:\\Program Files\\Java"));
  Launcher::setLongVariable(1, 42);
  std::string text;
  for (long i = 0; i < references; ++i) text += i % 2 ? "@N1@, " : "home @S1@; ";
  TagFile tags;
  Instructions instructions(tags);
  for (auto _ : state) {
    SString value(text.c_str());
    instructions.evalExpr(value, SString("Bench"));
    benchmark::DoNotOptimize(value);
  }
  state.SetItemsProcessed(state.iterations() * references);
  Launcher::setStringVariable(1, SString());
  Launcher::setLongVariable(1, 0);
}
BENCHMARK(BM_EvalExprReferences)->RangeMultiplier(8)->Range(64, 32768);

void BM_SStringAppendPieces(benchmark::State& state) {
  const long pieces = state.range(0);
  for (auto _ : state) {
    SString text;
    for (long i = 0; i < pieces; ++i) text += "piece-";
    benchmark::DoNotOptimize(text);
  }
  state.SetItemsProcessed(state.iterations() * pieces);
}
BENCHMARK(BM_SStringAppendPieces)->RangeMultiplier(4)->Range(256, 65536);

void BM_SStringAppendChars(benchmark::State& state) {
  const long pieces = state.range(0);
  for (auto _ : state) {
    SString text;
    for (long i = 0; i < pieces; ++i) text += static_cast<char>('a' + i % 26);
    benchmark::DoNotOptimize(text);
  }
  state.SetItemsProcessed(state.iterations() * pieces);
}
BENCHMARK(BM_SStringAppendChars)->RangeMultiplier(4)->Range(256, 65536);

// The same pieces into a string whose room was reserved first, as the code that builds long
// texts does.
void BM_SStringAppendPiecesReserved(benchmark::State& state) {
  const long pieces = state.range(0);
  for (auto _ : state) {
    SString text;
    text.reserve(static_cast<unsigned>(pieces * 6));
    for (long i = 0; i < pieces; ++i) text += "piece-";
    benchmark::DoNotOptimize(text);
  }
  state.SetItemsProcessed(state.iterations() * pieces);
}
BENCHMARK(BM_SStringAppendPiecesReserved)->RangeMultiplier(4)->Range(256, 65536);

}  // namespace
