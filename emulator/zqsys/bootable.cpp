#include "bootable.h"

#include <algorithm>
#include <array>
#include <optional>

#include "radix50.h"
#include "volume_access.h"

namespace zqsys {

namespace {

constexpr size_t kBlock = 512;

// The handler file's information block.
constexpr size_t kDeviceSize = 054;
constexpr size_t kSysgen = 060;
constexpr size_t kBootOffset = 062;
constexpr size_t kBootLength = 064;
constexpr size_t kBootRead = 066;
constexpr size_t kDiskBlocks = 0100000;  // blocks zq's disk reaches (0-32767)

// The secondary bootstrap (monitor file blocks 1-4, run at 1000): its words are at the
// same offsets in the monitor file as their addresses.
constexpr size_t kBootDevice = 04716;   // Radix-50 name of the boot device's handler
constexpr size_t kBootUnit = 04722;     // the unit; ^RBOT in a monitor file
constexpr size_t kBootMonitor = 04724;  // Radix-50 monitor name, two words
constexpr size_t kBootReadEntry = 04730;
constexpr size_t kHandlerSuffix = 04776 - 2;  // 0, or the letter added to handler names
constexpr size_t kMonitorSysgen = 04776;
constexpr uint16_t kRadixBot = 07354;   // "BOT"
constexpr uint16_t kRadixZq = 0122450;  // "ZQ "

uint16_t wordAt(const std::vector<uint8_t>& bytes, size_t offset) {
  return uint16_t(bytes[offset] | bytes[offset + 1] << 8);
}
void setWord(std::vector<uint8_t>& bytes, size_t offset, uint16_t value) {
  bytes[offset] = uint8_t(value);
  bytes[offset + 1] = uint8_t(value >> 8);
}

// The name part of "NAME.SYS" for a monitor name the bootstrap can hold (six Radix-50
// characters and the type SYS), or nothing.
std::optional<std::array<uint16_t, 2>> monitorWords(const std::string& name) {
  const size_t dot = name.find('.');
  if (dot == std::string::npos || dot == 0 || dot > 6 || name.substr(dot) != ".SYS")
    return std::nullopt;
  const std::string base = name.substr(0, dot) + "     ";
  const auto first = ::volume::radix50Word(std::string_view(base).substr(0, 3));
  const auto second = ::volume::radix50Word(std::string_view(base).substr(3, 3));
  if (!first || !second) return std::nullopt;
  return std::array<uint16_t, 2>{*first, *second};
}

std::string upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return text;
}

bool isSysFile(const VolumeFile& file) {
  return file.name.size() > 4 && file.name.substr(file.name.size() - 4) == ".SYS";
}

// A monitor file holds the secondary bootstrap in its blocks 1-4, with ^RBOT for the unit.
bool looksLikeMonitor(const std::vector<uint8_t>& image, const VolumeFile& file) {
  if (!isSysFile(file) || file.length < 6) return false;
  const size_t at = size_t(file.start) * kBlock;
  return at + 5 * kBlock <= image.size() && wordAt(image, at + kBootUnit) == kRadixBot;
}

Outcome failure(std::string text) {
  Outcome outcome;
  outcome.error = std::move(text);
  return outcome;
}

}  // namespace

Outcome makeBootable(std::vector<uint8_t>& image, const std::vector<uint8_t>& handler,
                     const std::string& requested) {
  if (handler.size() < 3 * kBlock || wordAt(handler, kBootLength) != kBlock ||
      wordAt(handler, kBootOffset) + kBlock > handler.size())
    return failure("the handler file ZQ.SYS is damaged");
  const size_t blocks = image.size() / kBlock;
  if (blocks < 8) return failure("not an RT-11 volume (too small)");

  // Everything is done on a copy; the image changes only when all of it worked.
  std::vector<uint8_t> volume(image.begin(), image.begin() + std::ptrdiff_t(blocks * kBlock));
  std::unique_ptr<VolumeFiles> directory = VolumeFiles::open(volume);
  if (!directory) return failure("not an RT-11 volume (no valid directory)");
  if (directory->pastTheEnd())
    return failure("the directory describes more blocks than the volume; it is not changed");
  const std::vector<VolumeFile> files = directory->files();
  auto findFile = [&](const std::string& name) -> std::optional<VolumeFile> {
    for (const VolumeFile& file : files)
      if (file.name == name) return file;
    return std::nullopt;
  };

  // The monitor.
  std::optional<VolumeFile> monitor;
  if (!requested.empty()) {
    const std::string name = upper(requested);
    if (!monitorWords(name)) return failure("not a monitor name: " + requested);
    monitor = findFile(name);
    if (!monitor) return failure("no monitor " + name + " on the volume");
    if (!looksLikeMonitor(volume, *monitor)) return failure(name + " is not an RT-11 monitor");
  } else {
    const std::string named = ::volume::radix50Text(wordAt(volume, 01000 + kBootMonitor)) +
                              ::volume::radix50Text(wordAt(volume, 01000 + kBootMonitor + 2));
    std::string trimmed = named.substr(0, named.find_last_not_of(' ') + 1);
    if (trimmed.find(' ') == std::string::npos && !trimmed.empty())
      monitor = findFile(trimmed + ".SYS");
    if (!monitor || !looksLikeMonitor(volume, *monitor)) monitor = findFile("RT11SJ.SYS");
    if (!monitor || !looksLikeMonitor(volume, *monitor)) {
      std::string found;
      for (const VolumeFile& file : files)
        if (looksLikeMonitor(volume, file)) found += (found.empty() ? "" : ", ") + file.name;
      return failure(found.empty() ? "no RT-11 monitor on the volume"
                                   : "no RT11SJ.SYS and no monitor named by the boot; choose "
                                     "one with --monitor: " +
                                         found);
    }
  }
  const size_t monitorAt = size_t(monitor->start) * kBlock;
  if (wordAt(volume, monitorAt + kHandlerSuffix) != 0)
    return failure(monitor->name +
                   " needs memory management, which zq does not have; choose an SJ or FB "
                   "monitor with --monitor");
  const uint16_t sysgen = wordAt(volume, monitorAt + kMonitorSysgen);

  // ZQ.SYS, fitted to the monitor and the volume.
  std::vector<uint8_t> file(handler.begin(), handler.begin() + 3 * kBlock);
  setWord(file, kSysgen, sysgen);
  // The device size: the volume's blocks, as far as zq's disk reaches them (its block number
  // is signed, so blocks 0-32767), which is also what the handler's size function answers.
  setWord(file, kDeviceSize, uint16_t(std::min<size_t>(blocks, kDiskBlocks)));
  const auto start = directory->enter("ZQ.SYS", 3, monitor->date);
  if (!start) return failure("no room for ZQ.SYS (3 blocks) on the volume");
  std::copy(file.begin(), file.end(), volume.begin() + std::ptrdiff_t(*start * kBlock));

  // What COPY/BOOT does: the boot section to block 0, the monitor's blocks 1-4 to 2-5,
  // naming the device, the monitor and the read routine.
  const size_t boot = wordAt(handler, kBootOffset);
  std::copy(handler.begin() + std::ptrdiff_t(boot), handler.begin() + std::ptrdiff_t(boot + kBlock),
            volume.begin());
  std::copy(volume.begin() + std::ptrdiff_t(monitorAt + kBlock),
            volume.begin() + std::ptrdiff_t(monitorAt + 5 * kBlock),
            volume.begin() + std::ptrdiff_t(2 * kBlock));
  const auto name = monitorWords(monitor->name);
  if (!name) return failure("the monitor's name " + monitor->name + " cannot be booted");
  setWord(volume, 01000 + kBootDevice, kRadixZq);
  setWord(volume, 01000 + kBootMonitor, (*name)[0]);
  setWord(volume, 01000 + kBootMonitor + 2, (*name)[1]);
  setWord(volume, 01000 + kBootReadEntry, wordAt(handler, kBootRead));

  std::copy(volume.begin(), volume.end(), image.begin());
  Outcome outcome;
  outcome.ok = true;
  outcome.monitor = monitor->name;
  outcome.sysgen = sysgen;
  return outcome;
}

}  // namespace zqsys
