// Speed of the instruction cycle on four guest loops (registers only, an immediate source,
// memory operands, EMT and RTI), here and on SIMH 3.8's PDP-11 in the same run, in million guest
// instructions per second of processor time.
//
//   processor_bench [--scale N] [--no-simh]
//
// This processor runs each loop in-process three times and keeps the fastest run. SIMH
// (`pdp11` on PATH) runs the same program per model with one outer iteration and with many
// (the fastest of two runs each); the difference of the two times is the time of the extra
// instructions, without the simulator's start-up. It is measured as the 11/03 with EIS and
// FIS (the nearest model) and as the 11/40 (its fastest simple model); the ratio is taken
// against the faster of the two.
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "assembler.h"
#include "guest_loops.h"
#include "processor.h"
#include "simh_driver.h"

// Every allocation of the program is counted, so that the benchmark can show that the
// instruction cycle allocates nothing.
static std::atomic<uint64_t> allocations{0};

void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace zqbench {
namespace {

double threadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

pdp11asm::Assembly assembleLoop(const GuestLoop& loop, uint64_t outer) {
  std::string source = "OUTER = " + std::to_string(outer) + ".\n" + loop.source;
  return pdp11asm::assembleOrThrow(source);
}

struct ZqTiming {
  double mips = 0;
  uint64_t counted = 0;      // the instructions the processor itself counted
  uint64_t allocations = 0;  // allocations made while it ran
  bool halted = false;
};

ZqTiming timeProcessor(const GuestLoop& loop, uint64_t outer, int repeats) {
  pdp11asm::Assembly image = assembleLoop(loop, outer);
  ZqTiming best;
  for (int i = 0; i < repeats; ++i) {
    zq::initialiseProcessor();
    std::memcpy(zq::memory, image.image.data(), zq::kMemorySize);
    zq::startProcessor();
    zq::cpu.registers[zq::kSP] = 01000;
    zq::cpu.registers[zq::kPC] = image.start.value_or(01000);
    uint64_t allocatedBefore = allocations.load();
    double started = threadCpuSeconds();
    zq::RunResult result = zq::runProcessor();
    double seconds = threadCpuSeconds() - started;
    uint64_t allocated = allocations.load() - allocatedBefore;
    double mips = double(loop.instructions(outer)) / seconds / 1e6;
    if (mips > best.mips) {
      best.mips = mips;
      best.counted = result.instructions;
      best.allocations = allocated;
      best.halted = result.reason == zq::StopReason::halted;
    }
  }
  return best;
}

struct SimhModel {
  const char* name;
  std::vector<std::string> setup;
};

const SimhModel kModels[] = {
    {"11/03", {"set cpu 11/03", "set cpu eis", "set cpu fis"}},
    {"11/40", {"set cpu 11/40"}},
};

// One run of the loop on SIMH; its processor time, or nothing when it did not halt cleanly.
std::optional<double> simhRun(const std::string& simulator, const SimhModel& model,
                              const GuestLoop& loop, uint64_t outer) {
  pdp11asm::Assembly image = assembleLoop(loop, outer);
  std::vector<std::string> script = model.setup;
  for (uint32_t a = image.low & ~1u; a < image.high; a += 2) {
    unsigned word = image.image[a] | image.image[a + 1] << 8;
    if (word != 0) {
      char line[40];
      std::snprintf(line, sizeof line, "deposit %o %o", a, word);
      script.push_back(line);
    }
  }
  char go[40];
  std::snprintf(go, sizeof go, "go %o", image.start.value_or(01000));
  script.insert(script.end(), {"deposit SP 1000", "deposit PSW 340", go,
                               std::string("examine ") + loop.counter});
  simhcheck::ScriptRun run = simhcheck::runScript(simulator, script);
  if (!run.started || run.exitStatus != 0 || run.output.find("HALT instruction") == std::string::npos ||
      run.output.find(std::string(loop.counter) + ":\t000000") == std::string::npos) {
    std::fprintf(stderr, "SIMH %s did not finish the %s loop:\n%s\n", model.name, loop.name,
                 run.output.c_str());
    return std::nullopt;
  }
  return run.cpuSeconds;
}

// The fastest of `repeats` runs, or nothing when one of them failed.
std::optional<double> fastestSimhRun(const std::string& simulator, const SimhModel& model,
                                     const GuestLoop& loop, uint64_t outer, int repeats) {
  std::optional<double> best;
  for (int i = 0; i < repeats; ++i) {
    auto seconds = simhRun(simulator, model, loop, outer);
    if (!seconds) return std::nullopt;
    if (!best || *seconds < *best) best = seconds;
  }
  return best;
}

std::optional<double> timeSimh(const std::string& simulator, const SimhModel& model,
                               const GuestLoop& loop, uint64_t outer) {
  auto small = fastestSimhRun(simulator, model, loop, 1, 2);
  auto large = fastestSimhRun(simulator, model, loop, outer, 2);
  if (!small || !large || *large <= *small) return std::nullopt;
  double instructions = double(loop.instructions(outer) - loop.instructions(1));
  return instructions / (*large - *small) / 1e6;
}

int run(int argc, char** argv) {
  double scale = 1.0;
  bool withSimh = true;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--scale" && i + 1 < argc) {
      scale = std::atof(argv[++i]);
    } else if (arg == "--no-simh") {
      withSimh = false;
    } else {
      std::fprintf(stderr, "usage: %s [--scale N] [--no-simh]\n", argv[0]);
      return 2;
    }
  }
  if (scale <= 0) scale = 1;
  std::optional<std::string> simulator = withSimh ? simhcheck::findSimulator() : std::nullopt;
  if (withSimh && !simulator) std::printf("pdp11 (SIMH) is not on PATH: this processor only\n");

  // Outer iterations: about 200 million instructions here, 60 million on SIMH.
  auto outerFor = [scale](const GuestLoop& loop, double instructions) {
    double n = instructions * scale / double(loop.perOuter + 1000 * loop.perInner);
    return uint64_t(std::clamp(n, 2.0, 65535.0));
  };

  std::printf("%-10s %12s %14s %14s %8s\n", "loop", "zq MIPS", "SIMH 11/03", "SIMH 11/40", "ratio");
  int failures = 0;
  for (const GuestLoop* loop : {&kRegisterLoop, &kImmediateLoop, &kMemoryLoop, &kTrapLoop}) {
    uint64_t outer = outerFor(*loop, 2e8);
    ZqTiming zq = timeProcessor(*loop, outer, 3);
    if (!zq.halted) {
      std::fprintf(stderr, "%s: this processor did not reach the HALT\n", loop->name);
      ++failures;
    }
    std::optional<double> simh[2];
    if (simulator)
      for (int m = 0; m < 2; ++m) simh[m] = timeSimh(*simulator, kModels[m], *loop, outerFor(*loop, 6e7));
    auto cell = [](const std::optional<double>& v) {
      char text[32];
      if (v) std::snprintf(text, sizeof text, "%.1f", *v);
      else std::snprintf(text, sizeof text, "-");
      return std::string(text);
    };
    double bestSimh = std::max(simh[0].value_or(0), simh[1].value_or(0));
    std::string ratio = bestSimh > 0 ? cell(zq.mips / bestSimh) + "x" : "-";
    std::printf("%-10s %12.1f %14s %14s %8s\n", loop->name, zq.mips, cell(simh[0]).c_str(),
                cell(simh[1]).c_str(), ratio.c_str());
    if (zq.counted != loop->instructions(outer))
      std::printf("           (this processor counted %llu instructions, the loop has %llu)\n",
                  static_cast<unsigned long long>(zq.counted),
                  static_cast<unsigned long long>(loop->instructions(outer)));
    if (zq.allocations != 0)
      std::printf("           (%llu allocations while the loop ran)\n",
                  static_cast<unsigned long long>(zq.allocations));
  }
  std::printf("MIPS: million guest instructions per second of processor time; ratio: zq against "
              "the faster SIMH model\n");
  return failures == 0 ? 0 : 1;
}

}  // namespace
}  // namespace zqbench

int main(int argc, char** argv) {
  try {
    return zqbench::run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "processor_bench: %s\n", e.what());
    return 1;
  }
}
