/*
 * Lays out RT-11 disk volumes and paper tapes as plain byte vectors, with every 16-bit word stored
 * low byte first. buildVolume checks the sizes, starts from a zeroed image, places the boot and
 * monitor bytes and the home block, then walks the files once, writing each one's data and
 * directory entry side by side. buildTape is separate and chains checksummed frames. Bad input is
 * reported by std::invalid_argument, so a caller gets no partial image.
 */
#include "media.h"

#include <stdexcept>

#include "assembler.h"

namespace zqboot {

namespace {

constexpr size_t kBlock = 512;

// Neither this nor getWord checks bounds: offset + 1 must lie inside the image.
void putWord(std::vector<uint8_t>& image, size_t offset, uint16_t value) {
  image[offset] = uint8_t(value);
  image[offset + 1] = uint8_t(value >> 8);
}

uint16_t getWord(const std::vector<uint8_t>& image, size_t offset) {
  return uint16_t(image[offset] | image[offset + 1] << 8);
}

// Text longer than width is cut, shorter text is filled with blanks, and no terminator is written.
void putText(std::vector<uint8_t>& image, size_t offset, std::string_view text, size_t width) {
  for (size_t i = 0; i < width; ++i) image[offset + i] = i < text.size() ? uint8_t(text[i]) : ' ';
}

// NAME.TYP as the three Radix-50 words of a directory entry.
void nameWords(const std::string& name, uint16_t words[3]) {
  const size_t dot = name.find('.');
  const std::string base = name.substr(0, dot);
  const std::string type = dot == std::string::npos ? "" : name.substr(dot + 1);
  // The length test has to come before the padding, because 6 - base.size() would wrap for a
  // longer name.
  if (base.empty() || base.size() > 6 || type.size() > 3)
    throw std::invalid_argument("not an RT-11 file name: " + name);
  const std::string padded = base + std::string(6 - base.size(), ' ');
  const auto a = radix50(padded.substr(0, 3)), b = radix50(padded.substr(3, 3)), c = radix50(type);
  // Radix-50 accepts blanks, so a blank inside the name needs its own test: "A B" has one at 1,
  // below its size 3, while in "AB" the first blank is padding at 2.
  if (!a || !b || !c || padded.find(' ') < base.size())
    throw std::invalid_argument("not an RT-11 file name: " + name);
  words[0] = *a;
  words[1] = *b;
  words[2] = *c;
}

// The RT-11 home block: no bad blocks, pack cluster size 1, directory at block 6, system
// version V3A, volume and owner names, system id DECRT11A, checksum in the last word.
void writeHomeBlock(std::vector<uint8_t>& image, const VolumeLayout& layout) {
  const size_t home = kBlock;
  putWord(image, home + 0722, 1);
  putWord(image, home + 0724, 6);
  putWord(image, home + 0726, *radix50("V3A"));
  putText(image, home + 0730, layout.volumeId, 12);
  putText(image, home + 0744, layout.owner, 12);
  putText(image, home + 0760, "DECRT11A", 12);
  uint16_t sum = 0;
  // Adds the 255 words before the last one, modulo 65536, so every field must already be in place.
  for (size_t offset = 0; offset < 0776; offset += 2) sum = uint16_t(sum + getWord(image, home + offset));
  putWord(image, home + 0776, sum);
}

}  // namespace

std::optional<uint16_t> radix50(std::string_view three) {
  // The assembler's table: one Radix-50 for the sources and the media built from them.
  return pdp11asm::rad50(three);
}

uint16_t rt11Date(int year, int month, int day) {
  if (year < 1972 || year > 2099 || month < 1 || month > 12 || day < 1 || day > 31)
    throw std::invalid_argument("date outside RT-11's range");
  const int years = year - 1972;
  // The years since 1972 are split into 32s and a remainder: 2010 is 38, giving age 1 and year
  // code 6. Two age bits reach 127 years, hence the limit of 2099.
  return uint16_t((years / 32) << 14 | month << 10 | day << 5 | years % 32);
}

std::vector<uint8_t> buildVolume(const VolumeLayout& layout) {
  if (layout.bootBlock.size() > kBlock || layout.monitor.size() > 4 * kBlock)
    throw std::invalid_argument("boot block or blocks 2-5 too large");
  if (layout.segments < 1 || layout.segments > 31)
    throw std::invalid_argument("segment count outside 1-31");
  const int entryWords = 7;
  // A segment has 512 words; without the 5 header words and the end word, 506 / 7 leaves 72
  // entries, so at most 70 files pass.
  if (int(layout.files.size()) + 2 > (512 - 5 - 1) / entryWords)
    throw std::invalid_argument("too many files for one directory segment");

  // The zero fill also supplies the padding after each file's last byte.
  std::vector<uint8_t> image(size_t(layout.blocks) * kBlock, 0);
  std::copy(layout.bootBlock.begin(), layout.bootBlock.end(), image.begin());
  std::copy(layout.monitor.begin(), layout.monitor.end(), image.begin() + 2 * kBlock);
  writeHomeBlock(image, layout);

  // The directory starts at block 6 and takes two blocks a segment, so 4 segments put the first
  // file at block 14.
  const int firstBlock = 2 * (layout.segments + 3);
  const size_t segment = 6 * kBlock;
  putWord(image, segment + 0, uint16_t(layout.segments));
  putWord(image, segment + 2, 0);   // no next segment
  putWord(image, segment + 4, 1);   // highest segment in use
  putWord(image, segment + 6, 0);   // no extra bytes
  putWord(image, segment + 8, uint16_t(firstBlock));
  const uint16_t date = rt11Date(layout.year, layout.month, layout.day);

  size_t entry = segment + 10;
  int block = firstBlock;
  for (const VolumeFile& file : layout.files) {
    uint16_t words[3];
    nameWords(file.name, words);
    // Rounds up to whole blocks: 512 bytes take 1, 513 take 2, and an empty file takes 0.
    const int length = int((file.data.size() + kBlock - 1) / kBlock);
    // Must precede the copy, which would otherwise write past the end of the image.
    if (block + length > layout.blocks) throw std::invalid_argument("files do not fit the volume");
    std::copy(file.data.begin(), file.data.end(), image.begin() + ptrdiff_t(size_t(block) * kBlock));
    putWord(image, entry + 0, 02000);  // E.PERM
    putWord(image, entry + 2, words[0]);
    putWord(image, entry + 4, words[1]);
    putWord(image, entry + 6, words[2]);
    putWord(image, entry + 8, uint16_t(length));
    putWord(image, entry + 10, 0);
    putWord(image, entry + 12, date);
    entry += 2 * entryWords;
    // No entry records a start block; a file's place follows from the lengths before it, so
    // entries and data must keep the same order.
    block += length;
  }
  // On a volume filled exactly, the end marker directly follows the last file's entry.
  if (block < layout.blocks) {  // the rest of the volume is one empty area
    putWord(image, entry + 0, 01000);  // E.MPTY
    putWord(image, entry + 2, *radix50("EMP"));
    putWord(image, entry + 4, *radix50("TY "));
    putWord(image, entry + 6, *radix50("FIL"));
    putWord(image, entry + 8, uint16_t(layout.blocks - block));
    entry += 2 * entryWords;
  }
  putWord(image, entry, 04000);  // E.EOS
  return image;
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
