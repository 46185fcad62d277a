// Speed of the terminal layer: key decoding, drawing into the Screen, and the console calls
// the emulator makes all the time (keyWaiting, refreshIfDue). The console benchmarks need a
// terminal; run them with the report redirected, so the terminal is left to the console:
//   terminal_benchmark --benchmark_out=report.json > /dev/null
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "key_decoder.h"
#include "screen.h"
#include "terminal_console.h"

namespace {

void BM_DecodeTypedInput(benchmark::State& state) {
  std::string input;
  while (input.size() < 4096)
    input += "Hello, мир! \x1b[A\x1b[1;5C\x1bOP\x1b[15~\x1bq\r\t\x7f";
  int64_t now = 0;
  size_t keys = 0;
  for (auto _ : state) {
    term::KeyDecoder d;
    d.feed(input, now += 100);
    keys += d.keyCount();
    benchmark::DoNotOptimize(d.takeKey());
  }
  state.SetBytesProcessed(int64_t(state.iterations() * input.size()));
  state.counters["keys/s"] = benchmark::Counter(double(keys), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeTypedInput);

void BM_ScreenPutTextScrolling(benchmark::State& state) {
  term::Screen s(25);
  s.window(1, 2, 80, 25);
  const std::string line = "The quick brown fox jumps over the lazy dog 0123456789\r\n";
  for (auto _ : state) s.putText(line);
  state.SetBytesProcessed(int64_t(state.iterations() * line.size()));
}
BENCHMARK(BM_ScreenPutTextScrolling);

term::TerminalConsole* console() {
  static std::unique_ptr<term::TerminalConsole> c = [] {
    std::string error;
    term::TerminalOptions options;
    options.program = "terminal_benchmark";
    options.input = term::InputMode::kBreakSignal;
    return term::TerminalConsole::open(options, error);
  }();
  return c.get();
}

void BM_ConsoleKeyWaiting(benchmark::State& state) {
  auto* c = console();
  if (!c) {
    state.SkipWithError("needs a terminal of 80 x 25 or more");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(c->keyWaiting());
}
BENCHMARK(BM_ConsoleKeyWaiting);

void BM_ConsoleRefreshIfDue(benchmark::State& state) {
  auto* c = console();
  if (!c) {
    state.SkipWithError("needs a terminal of 80 x 25 or more");
    return;
  }
  term::Screen& s = c->screen();
  s.window(1, 2, 80, 25);
  int64_t refreshes = 0;
  for (auto _ : state) {
    s.putChar('a' + char(state.iterations() % 26));
    refreshes += c->refreshIfDue();
  }
  state.counters["refreshes"] = double(refreshes);
}
BENCHMARK(BM_ConsoleRefreshIfDue);

// The worst case of a refresh: every cell changed (a scrolling full screen).
void BM_ConsoleRefreshAllChanged(benchmark::State& state) {
  auto* c = console();
  if (!c) {
    state.SkipWithError("needs a terminal of 80 x 25 or more");
    return;
  }
  term::Screen& s = c->screen();
  s.window(1, 1, 80, 25);
  uint8_t attr = 0x07;
  for (auto _ : state) {
    s.setAttribute(attr = uint8_t(attr == 0x07 ? 0x1F : 0x07));
    s.clearWindow();
    s.putText("\xC9\xCD\xCD\xBB \x8F\xE0\xA8\xA2\xA5\xE2");
    c->refresh();
  }
}
BENCHMARK(BM_ConsoleRefreshAllChanged);

}  // namespace

BENCHMARK_MAIN();
