/*
 * Shows a running count of written PNG pages while the caller's thread is busy exporting. A
 * background thread looks for the next page's file at each interval and redraws one terminal line
 * when the count grows. The destructor stops and joins that thread before it touches the counters
 * itself, then takes a last count and blanks the line.
 */
#include "progress.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#define VIRELO_ISATTY _isatty
#define VIRELO_FILENO _fileno
#else
#include <unistd.h>
#define VIRELO_ISATTY isatty
#define VIRELO_FILENO fileno
#endif

namespace virelo::cli {
namespace {

namespace fs = std::filesystem;

// Often enough to look alive, seldom enough to cost nothing beside the render.
constexpr auto kEvery = std::chrono::milliseconds(200);

}  // namespace

bool StandardErrorIsTerminal() { return VIRELO_ISATTY(VIRELO_FILENO(stderr)) != 0; }

PageProgress::PageProgress(std::function<std::string(int)> pathOf) : pathOf_(std::move(pathOf)) {
  start_ = std::filesystem::file_time_type::clock::now();
  watcher_ = std::thread([this] {
    std::unique_lock lock(mutex_);
    // A timeout gives false and leads to another scan; stopping_ ends the wait at once.
    while (!stop_.wait_for(lock, kEvery, [this] { return stopping_; })) {
      Scan();
      Show();
    }
  });
}

PageProgress::~PageProgress() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stop_.notify_one();
  watcher_.join();
  Scan();
  Show();
  if (width_ > 0) std::fprintf(stderr, "\r%s\r", std::string(width_, ' ').c_str());
  std::fflush(stderr);
}

void PageProgress::Scan() {
  for (;;) {
    std::error_code ec;
    const fs::file_time_type written = fs::last_write_time(fs::path(pathOf_(written_ + 1)), ec);
    // A file left from an earlier render ends the count: with pages 1 to 3 new and page 4 old, it
    // stays at 3.
    if (ec || written < start_) return;
    ++written_;
  }
}

void PageProgress::Show() {
  // shown_ starts at -1, so "0 pages" is also drawn once.
  if (written_ == shown_) return;
  shown_ = written_;
  const std::string line = "virelo: " + std::to_string(written_) + (written_ == 1 ? " page" : " pages") + " written";
  width_ = std::max(width_, line.size());
  std::fprintf(stderr, "\r%s", line.c_str());
  std::fflush(stderr);
}

}  // namespace virelo::cli
