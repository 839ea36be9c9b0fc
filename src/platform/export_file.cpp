#include "platform/export_file.h"

#include <cerrno>
#include <cstring>

namespace virelo::platform {
namespace {

constexpr std::size_t kBuffer = 1 << 16;

}  // namespace

ExportFile::~ExportFile() { Abandon(); }

bool ExportFile::Fail(int error) {
  error_ = std::strerror(error);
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
  if (handle_ < 0) return error_.empty() ? Fail(EBADF) : false;
  if (buffer_.size() + length <= kBuffer) {
    buffer_.append(static_cast<const char*>(data), length);
    return true;
  }
  if (!Flush()) return false;
  if (length < kBuffer) {
    buffer_.append(static_cast<const char*>(data), length);
    return true;
  }
  return WriteOut(static_cast<const char*>(data), length);
}

}  // namespace virelo::platform
