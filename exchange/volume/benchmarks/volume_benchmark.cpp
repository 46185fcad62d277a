// Speed of the volume library over image files: reading a real directory, formatting a
// diskette image, and reading a whole volume through its block device.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "block_device.h"
#include "diskette_service.h"
#include "format.h"
#include "image_diskette.h"
#include "open_device.h"
#include "volume.h"

namespace {

namespace fs = std::filesystem;

fs::path scratchImage(const char* name) {
  // The process id in the name keeps benchmark runs going on at the same time from sharing one
  // scratch file.
  return fs::temp_directory_path() / (std::string(name) + "_" + std::to_string(::getpid()));
}

void BM_ReadRealDirectory(benchmark::State& state) {
  const fs::path source = fs::path(KIT_RT11_FIXTURES) / "turbo.dsk";
  volume::ImageFile image;
  // The false opens the fixture for reading only, so measuring leaves it unchanged.
  if (image.open(source.string(), false) != volume::OpenResult::kOk) {
    state.SkipWithError("shared fixtures absent");
    return;
  }
  volume::Volume v(image);
  // One Volume serves the whole loop, so opening the file stays outside the measured time.
  for (auto _ : state) benchmark::DoNotOptimize(v.read());
}
BENCHMARK(BM_ReadRealDirectory)->Unit(benchmark::kMicrosecond);

void BM_FormatAndInitialise(benchmark::State& state) {
  const fs::path image = scratchImage("volume_bench_format");
  volume::FormatProgress quiet;
  diskette::ImageDiskette drives;
  drives.setImagePath(0, image.string());
  const int code = int(state.range(0));
  for (auto _ : state) {
    // Emptying the file makes every pass format from length 0; this step is inside the timed loop.
    // The device of the pass before is already destroyed here, as it lives in the loop body.
    std::ofstream(image, std::ios::binary | std::ios::trunc).close();
    (void)volume::formatVolume(code, drives, 0, image.string(), quiet);
    std::unique_ptr<volume::BlockDevice> device;
    if (volume::openImageDevice(code, image.string(), true, &device) == volume::OpenResult::kOk)
      (void)volume::initialiseVolume(*device);
  }
  fs::remove(image);
}
BENCHMARK(BM_FormatAndInitialise)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

void BM_ReadWholeVolume(benchmark::State& state) {
  const fs::path image = scratchImage("volume_bench_read");
  {
    std::ofstream out(image, std::ios::binary);
    std::vector<char> block(512, 'x');
    // 1600 blocks × 512 give 819200 bytes of plain 'x'. No directory is needed, since the loop
    // reads through the device and not through a Volume.
    for (int b = 0; b < 1600; ++b) out.write(block.data(), 512);
  }
  std::unique_ptr<volume::BlockDevice> device;
  if (volume::openImageDevice(int(state.range(0)), image.string(), false, &device) !=
      volume::OpenResult::kOk) {
    state.SkipWithError("image not opened");
    return;
  }
  const uint32_t blocks = device->blockCount();
  std::vector<uint8_t> buffer(size_t(blocks) * 512);
  for (auto _ : state) benchmark::DoNotOptimize(device->read(0, blocks, buffer.data()));
  // The cast comes first so that the product is formed in 64 bits. At 1600 blocks one iteration
  // counts 819200 bytes.
  state.SetBytesProcessed(int64_t(state.iterations()) * blocks * 512);
  fs::remove(image);
}
BENCHMARK(BM_ReadWholeVolume)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
