#include "dec_controllers.h"

namespace zq::dec {
namespace {

// The start-up message of `format` (one %s) for `path`.
std::string withPath(const char* format, const std::string& path) {
  const std::string text(format);
  const size_t mark = text.find("%s");
  return text.substr(0, mark) + path + text.substr(mark + 2);
}

}  // namespace

std::vector<std::string> DecControllers::attach(const std::vector<DecUnitArgument>& units) {
  std::vector<std::string> messages;
  for (const DecUnitArgument& unit : units) {
    std::unique_ptr<DiskController>& slot = controllers_[size_t(unit.name.device)];
    if (!slot) {
      slot = makeController(unit.name.device);
      if (!slot) {
        messages.push_back(std::string("zq: this zq has no ") + decDeviceName(unit.name.device) +
                           " controller: --" + decUnitName(unit.name) + " " + unit.path +
                           " is left out\n");
        continue;
      }
      slot->attachToBus();
    }
    const char* failure = nullptr;
    DriveImage image = DriveImage::open(unit.path, failure);
    if (!image.attached()) {
      slot->attachDriveWithoutPack(unit.name.unit);
      messages.push_back(withPath(failure, unit.path));
      continue;
    }
    const bool locked = image.writeLocked();
    const std::string heldBy = image.heldBy();
    std::string refusal = slot->attachDrive(unit.name.unit, std::move(image));
    if (!refusal.empty()) {
      slot->attachDriveWithoutPack(unit.name.unit);
      messages.push_back(std::move(refusal));
      continue;
    }
    if (!heldBy.empty())
      messages.push_back(withPath("read-only %s", unit.path) + " (in use by " + heldBy + ")\n");
    else if (locked)
      messages.push_back(withPath("read-only %s\n", unit.path));
  }
  return messages;
}

DiskController* DecControllers::controller(DecDevice device) const {
  return controllers_[size_t(device)].get();
}

bool DecControllers::boot(DecUnitName name) {
  DiskController* c = controller(name.device);
  return c && bootFrom(*c, name.unit);
}

void DecControllers::clear() {
  for (auto& c : controllers_) c.reset();
}

}  // namespace zq::dec
