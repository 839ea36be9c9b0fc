// The few operating-system calls the shared code needs beyond the standard
// library, one implementation file per system.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

namespace virelo::platform {

int ProcessId();

// The calendar fields of a moment given in seconds since 1970, read as UTC.
std::tm UtcTime(std::int64_t seconds);

// Seconds east of UTC of the local time zone at that moment.
std::int64_t LocalOffset(std::int64_t seconds);

enum class FileKind { Regular, Directory, Other };

struct FileStatus {
  std::string error;  // the system's reason when the file cannot be examined; empty otherwise
  FileKind kind = FileKind::Other;
  std::uint64_t size = 0;
  std::int64_t modifiedNs = 0;  // last modification, nanoseconds since 1970
};

FileStatus StatFile(const std::string& path);

// A full memory barrier run on every thread of the process, as if each had
// executed one: what lets one thread's hot path go without a fence of its own.
void BarrierOnEveryThread() noexcept;

}  // namespace virelo::platform
