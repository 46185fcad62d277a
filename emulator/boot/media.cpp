#include "media.h"

#include <algorithm>
#include <stdexcept>

#include "block_device.h"
#include "volume.h"

namespace zqboot {

namespace {

constexpr size_t kBlock = volume::kBlockBytes;

void putText(uint8_t* block, size_t offset, std::string_view text, size_t width) {
  for (size_t i = 0; i < width; ++i) block[offset + i] = i < text.size() ? uint8_t(text[i]) : ' ';
}

// NAME.TYP by RT-11's rules, not cut: a name that would have to be shortened is refused.
volume::FileName fileName(const std::string& text) {
  const size_t dot = text.find('.');
  const size_t baseLength = dot == std::string::npos ? text.size() : dot;
  const size_t typeLength = dot == std::string::npos ? 0 : text.size() - dot - 1;
  bool proper = false;
  const volume::FileName name = volume::FileName::parse(text, &proper);
  if (!proper || baseLength == 0 || baseLength > 6 || typeLength > 3)
    throw std::invalid_argument("not an RT-11 file name: " + text);
  return name;
}

// The home block of the volume library with the layout's volume id and owner, and its
// checksum (the sum of the other words) in the last word.
void nameHomeBlock(uint8_t* home, const VolumeLayout& layout) {
  putText(home, 0730, layout.volumeId, 12);
  putText(home, 0744, layout.owner, 12);
  uint16_t sum = 0;
  for (size_t offset = 0; offset < 0776; offset += 2)
    sum = uint16_t(sum + (home[offset] | home[offset + 1] << 8));
  home[0776] = uint8_t(sum);
  home[0777] = uint8_t(sum >> 8);
}

}  // namespace

std::vector<uint8_t> buildVolume(const VolumeLayout& layout) {
  if (layout.bootBlock.size() > kBlock || layout.monitor.size() > 4 * kBlock)
    throw std::invalid_argument("boot block or blocks 2-5 too large");
  if (layout.segments < 1 || layout.segments > 31)
    throw std::invalid_argument("segment count outside 1-31");
  if (layout.blocks < int(volume::kSmallestVolume) || layout.blocks > int(volume::kMaxVolumeBlocks))
    throw std::invalid_argument("volume size outside 15-65535 blocks");
  const uint16_t date = volume::makeRt11Date(layout.year, layout.month, layout.day);
  if (date == 0 || layout.month < 1 || layout.month > 12 || layout.day < 1 || layout.day > 31)
    throw std::invalid_argument("date outside RT-11's range");

  volume::MemoryDevice device(uint32_t(layout.blocks));
  if (volume::initialiseVolume(device, layout.segments) != volume::IoResult::kOk)
    throw std::invalid_argument("the directory does not fit the volume");
  nameHomeBlock(device.block(1), layout);
  std::copy(layout.bootBlock.begin(), layout.bootBlock.end(), device.block(0));
  std::copy(layout.monitor.begin(), layout.monitor.end(), device.block(2));

  // The files in order, each in the empty area after the one before, as a volume that has
  // only had files added.
  volume::Volume rt11(device);
  if (rt11.read() != volume::kDirectoryExact) throw std::logic_error("the new directory does not read");
  for (const VolumeFile& file : layout.files) {
    const volume::FileName name = fileName(file.name);
    if (rt11.find(name)) throw std::invalid_argument("two files named " + file.name);
    const uint32_t blocks = uint32_t((file.data.size() + kBlock - 1) / kBlock);
    const volume::Allocation room = rt11.allocate(name, blocks);
    if (!room.ok()) throw std::invalid_argument("files do not fit the volume");
    std::vector<uint8_t> data(file.data);
    data.resize(size_t(blocks) * kBlock, 0);
    if (blocks > 0 && rt11.writeBlocks(room.start, blocks, data.data()) != volume::IoResult::kOk)
      throw std::logic_error("a block in memory did not take its data");
    if (rt11.enter(room, blocks, date) != volume::ChangeResult::kDone)
      throw std::invalid_argument("files do not fit the directory");
  }
  if (rt11.commit() != volume::IoResult::kOk) throw std::logic_error("the directory did not write");
  return std::move(device.bytes());
}

std::vector<uint8_t> buildTape(const std::vector<uint8_t>& data, uint16_t load, uint16_t start,
                               int leader, int frameData) {
  std::vector<uint8_t> tape(size_t(leader), 0);
  // The length field counts the 6 header bytes and the data but not the checksum, so 3 data bytes
  // give 9 in a frame of 10.
  auto frame = [&](uint16_t address, const uint8_t* bytes, size_t count) {
    const size_t total = count + 6;
    const uint8_t header[6] = {1, 0, uint8_t(total), uint8_t(total >> 8), uint8_t(address),
                               uint8_t(address >> 8)};
    uint8_t sum = 0;
    for (uint8_t b : header) { tape.push_back(b); sum = uint8_t(sum + b); }
    for (size_t i = 0; i < count; ++i) { tape.push_back(bytes[i]); sum = uint8_t(sum + bytes[i]); }
    // The negated sum makes all bytes of the frame, this one included, add up to 0 modulo 256.
    tape.push_back(uint8_t(-sum));
  };
  // frameData must be positive for the loop to advance. Empty data gives no data frame, only the
  // start frame.
  for (size_t done = 0; done < data.size(); done += size_t(frameData)) {
    const size_t count = std::min(size_t(frameData), data.size() - done);
    frame(uint16_t(load + done), data.data() + done, count);
  }
  frame(start, nullptr, 0);
  return tape;
}

}  // namespace zqboot
