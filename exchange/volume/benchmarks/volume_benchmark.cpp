// Speed of the volume library over image files: reading a real directory, formatting a
// diskette image, and copying a large file out through readBlocks.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "console.h"
#include "diskette.h"
#include "directory.h"
#include "format.h"
#include "image_diskette.h"

namespace {

namespace fs = std::filesystem;

fs::path scratchImage(const char* name) {
  return fs::temp_directory_path() / (std::string(name) + "_" + std::to_string(::getpid()));
}

void BM_ReadRealDirectory(benchmark::State& state) {
  const fs::path source = fs::path(KIT_RT11_FIXTURES) / "turbo.dsk";
  if (!fs::exists(source)) {
    state.SkipWithError("shared fixtures absent");
    return;
  }
  diskette::imageDrives().setImagePath(0, source.string());
  volume::selectFormat(1, 0);
  volume::initDirectoryState();
  for (auto _ : state) benchmark::DoNotOptimize(volume::readDirectory());
  diskette::imageDrives().setImagePath(0, "");
}
BENCHMARK(BM_ReadRealDirectory)->Unit(benchmark::kMicrosecond);

void BM_FormatAndInitialise(benchmark::State& state) {
  const fs::path image = scratchImage("volume_bench_format");
  volume::FormatProgress quiet;
  diskette::imageDrives().setImagePath(1, image.string());
  for (auto _ : state) {
    std::ofstream(image, std::ios::binary | std::ios::trunc).close();
    (void)volume::formatDiskette(int(state.range(0)), 1, quiet);
    volume::writeBlocks(volume::initDirectory(nullptr), 1, 6);
  }
  diskette::imageDrives().setImagePath(1, "");
  fs::remove(image);
}
BENCHMARK(BM_FormatAndInitialise)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

void BM_ReadWholeVolume(benchmark::State& state) {
  const fs::path image = scratchImage("volume_bench_read");
  {
    std::ofstream out(image, std::ios::binary);
    std::vector<char> block(512, 'x');
    for (int b = 0; b < 1600; ++b) out.write(block.data(), 512);
  }
  diskette::imageDrives().setImagePath(0, image.string());
  const int code = int(state.range(0));
  volume::selectFormat(code, 0);
  volume::prepareDrive();
  const int blocks = volume::volumeCapacity();
  std::vector<uint8_t> buffer(size_t(blocks) * 512);
  for (auto _ : state) benchmark::DoNotOptimize(volume::readBlocks(buffer.data(), blocks, 0));
  state.SetBytesProcessed(int64_t(state.iterations()) * blocks * 512);
  diskette::imageDrives().setImagePath(0, "");
  fs::remove(image);
}
BENCHMARK(BM_ReadWholeVolume)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
