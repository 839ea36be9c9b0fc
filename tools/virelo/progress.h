// virelo render: how many PNG pages are written, on standard error while a
// render runs, where it is a terminal.
#pragma once

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace virelo::cli {

bool StandardErrorIsTerminal();

// Counts the pages by their files, as the library writes them one by one: a
// page counts once its file is newer than the render's start.
class PageProgress {
 public:
  explicit PageProgress(std::function<std::string(int page)> pathOf);
  ~PageProgress();  // the last count, then the line cleared for what follows
  PageProgress(const PageProgress&) = delete;
  PageProgress& operator=(const PageProgress&) = delete;

 private:
  void Scan();
  void Show();

  std::function<std::string(int)> pathOf_;
  std::filesystem::file_time_type start_;
  std::mutex mutex_;
  std::condition_variable stop_;
  bool stopping_ = false;
  int written_ = 0, shown_ = -1;
  std::size_t width_ = 0;
  std::thread watcher_;
};

}  // namespace virelo::cli
