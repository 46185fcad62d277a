// Listing a large host directory the way the DOS panel does: find first, find next to the
// end. The directory is made once, in a temporary folder.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "dos_search.h"

namespace {

namespace fs = std::filesystem;

fs::path makeDirectory(int entries) {
  std::string pattern = (fs::temp_directory_path() / "host-bench-XXXXXX").string();
  fs::path dir = mkdtemp(pattern.data());
  for (int i = 0; i < entries; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, i % 3 ? "file %05d.txt" : "F%05d.TXT", i);
    std::ofstream(dir / name) << i;
  }
  return dir;
}

void BM_ListDirectory(benchmark::State& state) {
  const fs::path dir = makeDirectory(int(state.range(0)));
  for (auto _ : state) {
    host::DirectorySearch search;
    host::SearchResult r;
    int n = 0;
    for (int rc = search.findFirst(dir.string(), &r); rc == 0; rc = search.findNext(&r)) ++n;
    benchmark::DoNotOptimize(n);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  fs::remove_all(dir);
}
BENCHMARK(BM_ListDirectory)->Arg(100)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
