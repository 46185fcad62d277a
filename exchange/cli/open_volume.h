// A command's image opened and its directory read, with the verdict in words. Every
// failure has been told (rt11: IMAGE: ...) by the time open() returns false.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "arguments.h"
#include "image.h"
#include "image_lock.h"
#include "volume.h"

namespace cli {

// What the directory's verdict means, in a few words ("segments form a loop").
std::string describeVerdict(volume::DirectoryResult verdict);
// The verdict lets a command change the volume: the directory was accepted and describes
// no block beyond the volume's end.
bool verdictAllowsChanges(volume::DirectoryResult verdict);
// The verdict of v.read() as a command tells it. A directory whose running block total
// wraps past 65535 can end below the volume's size and read as one describing fewer
// blocks; its areas lie past the volume's end all the same, so it is told as one that
// describes more, past block 65535.
volume::DirectoryResult verdictOf(const volume::Volume& v, volume::DirectoryResult read);

class OpenVolume {
 public:
  enum class Use { kRead, kChange };

  // Opens the request's image and reads its directory. With kChange the image must be
  // writable and its directory fit to change, and it is locked for this program alone
  // (another writer or a reader holding it: told and refused, or waited for with --wait)
  // until the object goes. Readers take a shared lock beside other readers; while a
  // writer holds the image they wait up to two seconds for it and then read without the
  // lock, at once when zq holds it, so ls and get work on a unit zq runs (every write order
  // keeps the volume readable between two writes).
  [[nodiscard]] bool open(const Request& request, Use use);

  // The permanent files the patterns pick (selectByPatterns), in directory order. Each
  // pattern that fits no file is told; then nothing is picked.
  std::optional<std::vector<volume::Entry>> pickFiles(const std::vector<std::string>& patterns);

  volume::Volume& volume() { return *volume_; }
  Image& image() { return image_; }
  volume::DirectoryResult verdict() const { return verdict_; }
  const std::string& path() const { return path_; }

 private:
  // Takes the lock the use needs: false when a change finds the image busy (told).
  [[nodiscard]] bool lock(const Request& request, Use use);

  std::string path_;
  volume::ImageLock lock_;  // before image_: released after the device is closed
  Image image_;
  std::unique_ptr<volume::Volume> volume_;
  volume::DirectoryResult verdict_ = volume::kDirectoryReadError;
};

}  // namespace cli
