#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/export_file.h"

namespace virelo::platform {
namespace {

bool WriteAll(int fd, const char* data, std::size_t length, int& error) {
  error = 0;
  while (length > 0) {
    const int n = ::_write(fd, data, static_cast<unsigned int>(std::min<std::size_t>(length, 1u << 30)));
    if (n < 0) {
      error = errno;
      return false;
    }
    data += n;
    length -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

int ProcessDescriptor(const std::string&) { return -1; }

bool ExportFile::OpenDescriptor(int descriptor) {
  const int fd = ::_dup(descriptor);
  if (fd < 0) return Fail(errno);
  handle_ = fd;
  inPlace_ = true;
  return true;
}

bool ExportFile::OpenInPlace(const std::string& path) {
  const int fd = ::_open(path.c_str(), _O_WRONLY | _O_BINARY);
  if (fd < 0) return Fail(errno);
  handle_ = fd;
  inPlace_ = true;
  return true;
}

bool ExportFile::OpenBeside(const std::string& target) {
  target_ = target;
  partial_ = target + ".part" + std::to_string(GetCurrentProcessId());
  inPlace_ = false;
  regular_ = true;
  const int fd = ::_open(partial_.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
  if (fd < 0) return Fail(errno);
  handle_ = fd;
  named_ = true;
  return true;
}

bool ExportFile::WriteOut(const char* data, std::size_t length) {
  int error = 0;
  return WriteAll(static_cast<int>(handle_), data, length, error) || Fail(error);
}

bool ExportFile::Commit() {
  if (handle_ < 0) return error_.empty() ? Fail(EBADF) : false;
  if (!Flush()) return false;
  const int fd = static_cast<int>(handle_);
  // On the disk before it replaces the old document (_commit flushes the
  // system's buffers of the file).
  if (regular_ && ::_commit(fd) != 0) return Fail(errno);
  handle_ = -1;
  if (::_close(fd) != 0) return Fail(errno);
  if (inPlace_) return true;
  if (!MoveFileExA(partial_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error_ = std::error_code(static_cast<int>(GetLastError()), std::system_category()).message();
    return false;
  }
  named_ = false;
  return true;
}

void ExportFile::Abandon() {
  buffer_.clear();
  if (handle_ >= 0) ::_close(static_cast<int>(handle_));
  handle_ = -1;
  if (named_ && !inPlace_) ::_unlink(partial_.c_str());
  named_ = false;
}

}  // namespace virelo::platform
