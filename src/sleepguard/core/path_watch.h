#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/fs/inotify_instance.h"

namespace vigilix {

// Tells whether a directory chain that was just verified may have changed
// since: a directory's own owner, mode, ACL or place, or the entry that leads
// from one directory to the next. A change to what a directory holds besides
// that entry (the records of the last one) is not one. Many changes reported
// at once (an overflow) count as a change. It also tells, of a record of the
// last directory asked about, whether it may have been made, written, renamed,
// removed or changed since last asked. Through the process's inotify instance;
// one thread at a time.
class VGXPathWatch final : public platform::InotifyFollower {
 public:
  // None when inotify cannot be had.
  static std::unique_ptr<VGXPathWatch> open();
  ~VGXPathWatch() override;
  VGXPathWatch(const VGXPathWatch&) = delete;
  VGXPathWatch& operator=(const VGXPathWatch&) = delete;

  // Watches directory `fd` (the very one opened, not what its path names
  // now), reached from it through the entry `next` (empty for the last).
  bool add(int fd, const std::string& next);
  // True once anything watched may have changed (and from then on).
  bool changed();
  // Whether entry `name` of the last directory may have changed since this was last asked of
  // it: true when first asked, and whenever the chain may have changed.
  bool entryChanged(const std::string& name);

  void take(const inotify_event& event) override;

 private:
  explicit VGXPathWatch(std::shared_ptr<platform::InotifyInstance> instance)
      : instance_(std::move(instance)) {}

  std::shared_ptr<platform::InotifyInstance> instance_;
  std::map<int, std::string> nextOf_;  // by watch
  bool changed_ = false;
  // The entries of the last directory asked about, and whether each changed since.
  std::map<std::string, bool, std::less<>> entries_;
};

}  // namespace vigilix
