/*
 * Gathers small writes in a 64 KiB buffer and hands them in order to the system's WriteOut. The
 * two free functions recognise partial files by name and by first bytes.
 */
#include "platform/export_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace virelo::platform {
namespace {

constexpr std::size_t kBuffer = 1 << 16;

bool AllDigits(const char* s) {
  if (!*s) return false;
  for (; *s; ++s) {
    if (*s < '0' || *s > '9') return false;
  }
  return true;
}

}  // namespace

long PartialFileWriter(const char* name) {
  const char* at = std::strstr(name, ".part");
  if (!at || at == name) return 0;
  // The last .part counts: a.part1.part77 gives 77.
  for (const char* next; (next = std::strstr(at + 1, ".part"));) at = next;
  // Nine digits at most always fit a 32-bit long.
  if (!AllDigits(at + 5) || std::strlen(at + 5) > 9) return 0;
  return std::strtol(at + 5, nullptr, 10);
}

bool BegunAsExport(const char* head, std::size_t length) {
  return length == 0 || (length >= 5 && std::memcmp(head, "%PDF-", 5) == 0) ||
         (length >= 4 && std::memcmp(head, "\x89PNG", 4) == 0);
}

ExportFile::~ExportFile() { Abandon(); }

bool ExportFile::Fail(int error) {
  error_ = std::strerror(error);
  // Set after strerror, which may itself change errno.
  errno = error;  // for a writer that reports errno
  return false;
}

bool ExportFile::Flush() {
  if (buffer_.empty()) return true;
  const bool ok = WriteOut(buffer_.data(), buffer_.size());
  buffer_.clear();
  return ok;
}

bool ExportFile::Write(const void* data, std::size_t length) {
  // The reason a failed open left is kept.
  if (handle_ < 0) return error_.empty() ? Fail(EBADF) : false;
  if (buffer_.size() + length <= kBuffer) {
    buffer_.append(static_cast<const char*>(data), length);
    return true;
  }
  // Held bytes go out first to keep the order: with 60000 held, 10000 more are buffered after the
  // flush, while 65536 would be written directly.
  if (!Flush()) return false;
  if (length < kBuffer) {
    buffer_.append(static_cast<const char*>(data), length);
    return true;
  }
  return WriteOut(static_cast<const char*>(data), length);
}

}  // namespace virelo::platform
