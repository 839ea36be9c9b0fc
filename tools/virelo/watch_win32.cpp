// Watching by polling the files' times and sizes: simple, and enough for a
// person editing a definition; the change notices of folders would need a
// thread of their own to be waited for with a quiet period.
#include "watch.h"

#include <windows.h>

namespace virelo::cli {
namespace {

constexpr DWORD kPollMs = 250;

struct Stamp {
  bool exists = false;
  ULONGLONG written = 0, size = 0;
  bool operator==(const Stamp&) const = default;
};

Stamp StampOf(const std::string& file) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(file.c_str(), GetFileExInfoStandard, &data)) return {};
  return {true, (ULONGLONG(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime,
          (ULONGLONG(data.nFileSizeHigh) << 32) | data.nFileSizeLow};
}

}  // namespace

struct FileWatch::State {
  std::vector<std::string> files;
  std::vector<Stamp> stamps;
  std::vector<Stamp> seen;  // for Changed: what the last look found, once it differed

  std::vector<Stamp> Now() const {
    std::vector<Stamp> now;
    for (const std::string& file : files) now.push_back(StampOf(file));
    return now;
  }
};

FileWatch::FileWatch(const std::vector<std::string>& files) : state_(std::make_unique<State>()) {
  state_->files = files;
  state_->stamps = state_->Now();
}

FileWatch::~FileWatch() = default;

bool FileWatch::Ready(std::string& reason) const {
  reason.clear();
  return true;
}

bool FileWatch::Wait() {
  State& s = *state_;
  std::vector<Stamp> now;
  while ((now = s.Now()) == s.stamps) Sleep(kPollMs);
  // Changed: read again once two polls in a row agree.
  for (std::vector<Stamp> next; (Sleep(kPollMs), next = s.Now()) != now;) now = next;
  s.stamps = now;
  return true;
}

bool FileWatch::Changed() {
  State& s = *state_;
  const std::vector<Stamp> now = s.Now();
  if (now == s.stamps) {
    s.seen.clear();
    return false;
  }
  if (now != s.seen) {
    s.seen = now;  // told once it stays so for a look more
    return false;
  }
  s.stamps = now;
  s.seen.clear();
  return true;
}

}  // namespace virelo::cli
