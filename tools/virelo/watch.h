// Waits for the files a command reads to change, for --watch.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace virelo::cli {

class FileWatch {
 public:
  // The files may be missing now: a file that comes back counts as changed.
  explicit FileWatch(const std::vector<std::string>& files);
  ~FileWatch();
  FileWatch(const FileWatch&) = delete;
  FileWatch& operator=(const FileWatch&) = delete;

  // Whether the files are watched; else the system's reason.
  bool Ready(std::string& reason) const;

  // Blocks until one of the files was written, replaced or removed and has
  // then been left alone for a moment (an editor saves in several steps).
  // False when watching failed.
  bool Wait();
  // The same without waiting, for a caller that asks again and again: true
  // once the files changed and have been left alone since.
  bool Changed();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace virelo::cli
