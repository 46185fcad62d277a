#include "bootstrap.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "radix50.h"

namespace volume {
namespace {

// The handler file's block 0.
constexpr size_t kHandlerSysgen = 060;
constexpr size_t kBootOffset = 062;   // byte offset in the file of the boot section
constexpr size_t kBootLength = 064;   // its length in bytes
constexpr size_t kBootRead = 066;     // the read entry within the boot block

// The secondary bootstrap (monitor file blocks 1-4, run at 1000): each word sits at the
// offset in the file that equals its address.
constexpr size_t kBootDevice = 04716;   // Radix-50 name of the boot device's handler
constexpr size_t kBootUnit = 04722;     // the unit; ^RBOT in a monitor file
constexpr size_t kBootMonitor = 04724;  // Radix-50 monitor name, two words
constexpr size_t kBootReadEntry = 04730;
constexpr size_t kHandlerSuffix = 04774;  // 0, or the letter added to handler names
constexpr size_t kMonitorSysgen = 04776;

uint16_t wordAt(const std::vector<uint8_t>& bytes, size_t offset) {
  return uint16_t(bytes[offset] | bytes[offset + 1] << 8);
}
void setWord(std::vector<uint8_t>& bytes, size_t offset, uint16_t value) {
  bytes[offset] = uint8_t(value);
  bytes[offset + 1] = uint8_t(value >> 8);
}

std::string upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return text;
}

// A device or file name part of up to three letters as its Radix-50 word (blanks after it).
uint16_t nameWord(const std::string& three) {
  return radix50Word((three + "   ").substr(0, 3)).value_or(0);
}

std::optional<std::vector<uint8_t>> readFile(Volume& v, const Entry& e, uint32_t blocks) {
  std::vector<uint8_t> bytes(size_t(blocks) * kBlockBytes);
  if (v.readBlocks(e.start, blocks, bytes.data()) != IoResult::kOk) return std::nullopt;
  return bytes;
}

// A monitor file: a SYS file of six blocks or more whose secondary bootstrap holds ^RBOT
// as its unit.
bool isMonitor(Volume& v, const Entry& e) {
  const std::string name = e.name.text();
  if (name.size() < 5 || name.substr(name.size() - 4) != ".SYS" || e.length < 6) return false;
  const auto head = readFile(v, e, 5);
  return head && wordAt(*head, kBootUnit) == nameWord("BOT");
}

BootOutcome refuse(std::string why) {
  BootOutcome o;
  o.error = std::move(why);
  return o;
}

}  // namespace

BootOutcome writeBootBlocks(Volume& v, const std::string& deviceName, const std::string& wanted) {
  if (!v.accepted()) return refuse("the volume has no RT-11 directory");
  const std::string device = upper(deviceName);
  bool properDevice = device.size() == 2;
  for (char c : device) properDevice = properDevice && c >= 'A' && c <= 'Z';
  if (!properDevice) return refuse("not a device name: " + deviceName);

  // The monitor.
  std::optional<Entry> monitor;
  if (!wanted.empty()) {
    bool proper = false;
    const FileName name = FileName::parse(wanted, &proper);
    if (!proper || name.text().size() < 5 || name.text().substr(name.text().size() - 4) != ".SYS")
      return refuse("not a monitor file name: " + wanted);
    monitor = v.find(name);
    if (!monitor) return refuse("no " + name.text() + " on the volume");
    if (!isMonitor(v, *monitor)) return refuse(name.text() + " is not an RT-11 monitor");
  } else {
    std::vector<uint8_t> blocks(4 * kBlockBytes);
    std::optional<Entry> named;
    if (v.readBlocks(2, 4, blocks.data()) == IoResult::kOk) {
      FileName n;
      n.words = {wordAt(blocks, kBootMonitor - 01000), wordAt(blocks, kBootMonitor + 2 - 01000),
                 nameWord("SYS")};
      named = v.find(n);
    }
    if (named && isMonitor(v, *named)) monitor = named;
    if (!monitor) {
      const auto sj = v.find(FileName::parse("RT11SJ.SYS"));
      if (sj && isMonitor(v, *sj)) monitor = sj;
    }
    if (!monitor) {
      std::vector<Entry> found;
      for (const Entry& e : v.list())
        if (e.isFile() && isMonitor(v, e)) found.push_back(e);
      if (found.empty()) return refuse("no RT-11 monitor on the volume");
      if (found.size() > 1) {
        std::string names;
        for (const Entry& e : found) names += (names.empty() ? "" : ", ") + e.name.text();
        return refuse("more than one monitor on the volume (" + names + "); choose one with --monitor");
      }
      monitor = found.front();
    }
  }
  const auto monitorHead = readFile(v, *monitor, 5);
  if (!monitorHead) return refuse(monitor->name.text() + " cannot be read");
  const uint16_t suffix = wordAt(*monitorHead, kHandlerSuffix);
  const uint16_t sysgen = wordAt(*monitorHead, kMonitorSysgen);

  // The handler: DEV.SYS, or DEVX.SYS when the monitor adds a letter to handler names.
  std::string handlerName = device;
  if (suffix != 0) {
    const std::string letters = radix50Text(suffix);
    handlerName += letters.substr(0, letters.find(' '));
  }
  handlerName += ".SYS";
  const auto handler = v.find(FileName::parse(handlerName));
  if (!handler) return refuse("no handler " + handlerName + " on the volume (copy it there first)");
  const auto handlerHead = readFile(v, *handler, 1);
  if (!handlerHead) return refuse(handlerName + " cannot be read");
  const size_t bootOffset = wordAt(*handlerHead, kBootOffset);
  const size_t bootLength = wordAt(*handlerHead, kBootLength);
  if (bootOffset == 0 || bootLength == 0 || bootLength > size_t(kBlockBytes) ||
      bootOffset + bootLength > size_t(handler->length) * kBlockBytes)
    return refuse(handlerName + " has no boot section: " + device + " cannot be a system device");
  if (wordAt(*handlerHead, kHandlerSysgen) != sysgen)
    return refuse(handlerName + " and " + monitor->name.text() +
                  " were built for different SYSGEN options; the boot would stop");
  if (!v.find(FileName::parse("SWAP.SYS")))
    return refuse("no SWAP.SYS on the volume; the boot would stop");

  const uint32_t sectionBlocks = uint32_t((bootOffset + bootLength + kBlockBytes - 1) / kBlockBytes);
  const auto handlerFile = readFile(v, *handler, sectionBlocks);
  if (!handlerFile) return refuse(handlerName + " cannot be read");
  std::vector<uint8_t> block0(kBlockBytes, 0);
  std::copy_n(handlerFile->begin() + std::ptrdiff_t(bootOffset), bootLength, block0.begin());

  std::vector<uint8_t> secondary(monitorHead->begin() + kBlockBytes, monitorHead->end());
  setWord(secondary, kBootDevice - 01000, nameWord(device));
  setWord(secondary, kBootMonitor - 01000, monitor->name.words[0]);
  setWord(secondary, kBootMonitor + 2 - 01000, monitor->name.words[1]);
  setWord(secondary, kBootReadEntry - 01000, wordAt(*handlerHead, kBootRead));

  if (v.writeBlocks(2, 4, secondary.data()) != IoResult::kOk ||
      v.writeBlocks(0, 1, block0.data()) != IoResult::kOk)
    return refuse("the boot blocks could not be written");
  BootOutcome o;
  o.ok = true;
  o.monitor = monitor->name.text();
  o.handler = handlerName;
  return o;
}

}  // namespace volume
