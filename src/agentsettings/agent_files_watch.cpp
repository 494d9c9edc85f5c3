#include "agentsettings/agent_files_watch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace vigilix {

namespace {

constexpr std::uint32_t kEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                  IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF |
                                  IN_ONLYDIR;

}  // namespace

std::unique_ptr<VGXAgentFilesWatch> VGXAgentFilesWatch::start(platform::DescriptorSources& sources,
                                                              Folders folders,
                                                              std::function<void()> changed) {
  std::unique_ptr<VGXAgentFilesWatch> watch(
      new VGXAgentFilesWatch(std::move(folders), std::move(changed)));
  watch->inotify_ = platform::UniqueFd(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
  if (watch->inotify_.get() < 0) return nullptr;
  watch->arm();
  VGXAgentFilesWatch* self = watch.get();
  watch->source_ =
      sources.add(watch->inotify_.get(), POLLIN, [self](short) { self->readEvents(); });
  return watch;
}

// Watching a folder again answers the same descriptor, so arming after each event only adds
// the folders that appeared.
void VGXAgentFilesWatch::arm() {
  for (const Folder& folder : folders_()) {
    const int watch = ::inotify_add_watch(inotify_.get(), folder.path.c_str(), kEvents);
    if (watch >= 0) watched_[watch] = folder.names;
  }
}

void VGXAgentFilesWatch::readEvents() {
  alignas(inotify_event) char buffer[4096];
  bool counts = false;
  for (;;) {
    const ssize_t count = ::read(inotify_.get(), buffer, sizeof buffer);
    if (count <= 0) break;
    for (ssize_t at = 0; at < count;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      if ((event->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_Q_OVERFLOW)) != 0) {
        if ((event->mask & IN_IGNORED) != 0) watched_.erase(event->wd);
        counts = true;
        continue;
      }
      const auto folder = watched_.find(event->wd);
      if (folder == watched_.end() || event->len == 0) continue;
      counts = counts || folder->second.contains(event->name);
    }
  }
  if (!counts) return;
  arm();
  changed_();
}

}  // namespace vigilix
