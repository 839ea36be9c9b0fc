// Watching with inotify. Each file's folder is watched, not only the file:
// editors save by writing a new file and renaming it over the old one, which
// a watch on the old file alone would not see.
#include "watch.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <set>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace virelo::cli {
namespace {

constexpr int kQuietMs = 150;  // how long the files must stay untouched before they are read again
constexpr std::uint32_t kFolderEvents =
    IN_CLOSE_WRITE | IN_MODIFY | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE | IN_ATTRIB;
// Through the file itself as well, for a file reached by a symbolic link.
constexpr std::uint32_t kFileEvents = IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;

void SplitPath(const std::string& path, std::string& folder, std::string& name) {
  const std::size_t slash = path.find_last_of('/');
  folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  name = slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

struct FileWatch::State {
  int fd = -1;
  std::string reason;
  std::vector<std::string> files;
  std::map<int, std::set<std::string>> folders;  // watch -> the names watched in it
  std::set<int> fileWatches;
  bool pending = false;  // for Changed: a change not yet told
  std::chrono::steady_clock::time_point last;

  // A file replaced since is a new file: its watch goes with the old one.
  void WatchFiles() {
    for (int wd : fileWatches) inotify_rm_watch(fd, wd);
    fileWatches.clear();
    for (const std::string& file : files) {
      const int wd = inotify_add_watch(fd, file.c_str(), kFileEvents);
      if (wd >= 0 && !folders.count(wd)) fileWatches.insert(wd);
    }
  }

  // Reads what is waiting; whether it touched a watched file.
  bool Drain() {
    alignas(inotify_event) char buffer[16384];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return false;  // nothing (Poll then says so too)
    bool touched = false;
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      if (fileWatches.count(e->wd)) {
        touched = touched || (e->mask & IN_IGNORED) == 0;
        continue;
      }
      const auto folder = folders.find(e->wd);
      touched = touched || (folder != folders.end() && e->len > 0 && folder->second.count(e->name) > 0);
    }
    return touched;
  }

  // Waits up to timeout ms (-1: for ever) for events; -1 on failure.
  int Poll(int timeout) const {
    pollfd p{fd, POLLIN, 0};
    int r;
    while ((r = poll(&p, 1, timeout)) < 0 && errno == EINTR) {
    }
    return r;
  }
};

FileWatch::FileWatch(const std::vector<std::string>& files) : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.files = files;
  s.fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (s.fd < 0) {
    s.reason = std::strerror(errno);
    return;
  }
  for (const std::string& file : files) {
    std::string folder, name;
    SplitPath(file, folder, name);
    const int wd = inotify_add_watch(s.fd, folder.c_str(), kFolderEvents | IN_ONLYDIR);
    if (wd < 0) {
      s.reason = folder + ": " + std::strerror(errno);
      return;
    }
    s.folders[wd].insert(name);
  }
  s.WatchFiles();
}

FileWatch::~FileWatch() {
  if (state_->fd >= 0) close(state_->fd);
}

bool FileWatch::Ready(std::string& reason) const {
  reason = state_->reason;
  return reason.empty();
}

bool FileWatch::Wait() {
  State& s = *state_;
  if (!s.reason.empty()) return false;
  for (;;) {
    if (s.Poll(-1) < 0) return false;
    if (!s.Drain()) continue;
    int r;
    while ((r = s.Poll(kQuietMs)) > 0) s.Drain();
    if (r < 0) return false;
    s.WatchFiles();
    return true;
  }
}

bool FileWatch::Changed() {
  State& s = *state_;
  if (!s.reason.empty()) return false;
  const auto now = std::chrono::steady_clock::now();
  while (s.Poll(0) > 0) {
    if (s.Drain()) {
      s.pending = true;
      s.last = now;
    }
  }
  if (!s.pending || now - s.last < std::chrono::milliseconds(kQuietMs)) return false;
  s.pending = false;
  s.WatchFiles();
  return true;
}

}  // namespace virelo::cli
