// What every fuzz target shares: a file of its own to put the input in (the
// library reads definitions and pictures from files) and a message sink
// that keeps the library's messages off the terminal and out of dialogs.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "virelo/virelo_ext.h"

namespace virelo::fuzz {

inline void VIRELO_CALL DropMessage(const char*, void*) {}

inline void QuietLibrary() { VireloSetMessageSink(DropMessage, nullptr); }

// A PDF writer that takes everything and keeps nothing.
inline bool DropPdf(const unsigned char*, unsigned) { return true; }

inline std::vector<std::string>& ScratchFiles() {
  static std::vector<std::string> files;
  return files;
}

// One name per process and suffix: parallel jobs do not share files. In
// memory where the system has a place for it: a file per execution on a
// disk costs the journal's time. Removed when the process ends normally.
inline std::string ScratchPath(const std::string& suffix) {
  const char* dir = std::getenv("TMPDIR");
  std::string base = dir && *dir ? dir : access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  if (ScratchFiles().empty()) {
    std::atexit([] {
      for (const std::string& file : ScratchFiles()) std::remove(file.c_str());
    });
  }
  ScratchFiles().push_back(base + "/virelo-fuzz-" + std::to_string(getpid()) + suffix);
  return ScratchFiles().back();
}

inline void WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();  // the harness, not the library, is broken
  if (size && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
}

}  // namespace virelo::fuzz
