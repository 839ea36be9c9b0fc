#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

#include "platform/export_file.h"
#include "platform/quiet_pipe_posix.h"

namespace virelo::platform {
namespace {

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string PartialName(const std::string& target) { return target + ".part" + std::to_string(::getpid()); }

bool AllDigits(const char* s) {
  if (!*s) return false;
  for (; *s; ++s) {
    if (*s < '0' || *s > '9') return false;
  }
  return true;
}

// Only what an export leaves: a regular file of this user, empty or begun as
// a PDF or a PNG.
bool LeftByAnExport(int folder, const char* name) {
  const int fd = ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool ours = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
  if (ours) {
    char head[5] = {};
    const ssize_t n = ::pread(fd, head, sizeof head, 0);
    ours = n >= 0 && BegunAsExport(head, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return ours;
}

// The partial files of exports whose process was killed before it could
// remove them, looked for once per folder and process: a file being written
// by a live process stays.
void RemoveStalePartials(const std::string& folder) {
  static std::mutex mutex;
  static std::set<std::string> seen;
  char real[PATH_MAX];
  const std::string key = ::realpath(folder.c_str(), real) ? std::string(real) : folder;
  {
    const std::lock_guard<std::mutex> lock(mutex);
    if (!seen.insert(key).second) return;
  }
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  const long self = ::getpid();
  while (const dirent* entry = ::readdir(dir)) {
    const long writer = PartialFileWriter(entry->d_name);
    if (writer <= 0 || writer == self) continue;
    if (::kill(static_cast<pid_t>(writer), 0) == 0 || errno != ESRCH) continue;
    if (LeftByAnExport(::dirfd(dir), entry->d_name)) ::unlinkat(::dirfd(dir), entry->d_name, 0);
  }
  ::closedir(dir);
}

bool WriteAll(int fd, const char* data, std::size_t length, int& error) {
  error = 0;
  while (length > 0) {
    const ssize_t n = ::write(fd, data, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return false;
    }
    data += n;
    length -= static_cast<std::size_t>(n);
  }
  return true;
}

bool WriteQuietly(int fd, const char* data, std::size_t length, bool pipe, int& error) {
  if (!pipe) return WriteAll(fd, data, length, error);
  const QuietPipe quiet;
  return WriteAll(fd, data, length, error);
}

}  // namespace

int ProcessDescriptor(const std::string& path) {
  const std::string own = "/proc/" + std::to_string(::getpid());
  std::string p = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return -1;
    const std::string folder = FolderOf(p);
    const std::string name = p.substr(p.rfind('/') == std::string::npos ? 0 : p.rfind('/') + 1);
    char real[PATH_MAX];
    if (AllDigits(name.c_str()) && name.size() < 10 && ::realpath(folder.c_str(), real)) {
      const std::string r = real;
      const bool fds = r == own + "/fd" ||
                       (r.rfind(own + "/task/", 0) == 0 && r.size() > 3 && r.compare(r.size() - 3, 3, "/fd") == 0);
      if (fds) return std::atoi(name.c_str());
    }
    char to[PATH_MAX];
    const ssize_t n = ::readlink(p.c_str(), to, sizeof to - 1);
    if (n <= 0) return -1;
    to[n] = '\0';
    p = to[0] == '/' ? std::string(to) : folder + "/" + to;
  }
  return -1;
}

bool ExportFile::OpenDevice(const std::string&) { return false; }

bool ExportFile::OpenDescriptor(int descriptor) {
  // A copy of the descriptor shares its offset: what the host writes there
  // afterwards comes after the document, not over it.
  const int fd = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return Fail(errno);
  struct stat st {};
  regular_ = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  handle_ = fd;
  inPlace_ = true;
  return true;
}

bool ExportFile::OpenInPlace(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Fail(errno);
  // Only the open must not wait; a slow reader is then waited for like a slow disk.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  struct stat st {};
  regular_ = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  handle_ = fd;
  inPlace_ = true;
  return true;
}

bool ExportFile::OpenBeside(const std::string& target) {
  target_ = target;
  folder_ = FolderOf(target);
  inPlace_ = false;
  regular_ = true;
  RemoveStalePartials(folder_);
#ifdef O_TMPFILE
  // A file with no name until it is complete: a killed process leaves
  // nothing behind. Named later through /proc, which needs no privilege.
  if (::access("/proc/self/fd", X_OK) == 0) {
    const int fd = ::open(folder_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd >= 0) {
      handle_ = fd;
      named_ = false;
      return true;
    }
  }
#endif
  // Where the file system has no unnamed files: a name of this process,
  // which the next export into the folder removes if the process dies.
  partial_ = PartialName(target);
  const int fd = ::open(partial_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return Fail(errno);
  handle_ = fd;
  named_ = true;
  return true;
}

bool ExportFile::WriteOut(const char* data, std::size_t length) {
  int error = 0;
  return WriteQuietly(static_cast<int>(handle_), data, length, !regular_, error) || Fail(error);
}

bool ExportFile::Commit() {
  if (handle_ < 0) return error_.empty() ? Fail(EBADF) : false;
  if (!Flush()) return false;
  const int fd = static_cast<int>(handle_);
  // On the disk before it counts as written: after a power cut the name
  // gives the old document or the new one, never an empty file.
  if (regular_ && ::fsync(fd) != 0 && (!inPlace_ || errno != EINVAL)) return Fail(errno);
  if (!inPlace_ && !named_) {
    partial_ = PartialName(target_);
    ::unlink(partial_.c_str());  // a name of a process dead long ago with the same number
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, partial_.c_str(), AT_SYMLINK_FOLLOW) != 0) return Fail(errno);
    named_ = true;
  }
  handle_ = -1;
  if (::close(fd) != 0 && errno != EINTR) return Fail(errno);
  if (inPlace_) return true;
  if (::rename(partial_.c_str(), target_.c_str()) != 0) return Fail(errno);
  named_ = false;
  const int folder = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    const bool synced = ::fsync(folder) == 0 || errno == EINVAL;
    const int error = errno;
    ::close(folder);
    if (!synced) return Fail(error);
  }
  return true;
}

void ExportFile::Abandon() {
  buffer_.clear();
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
  handle_ = -1;
  if (named_ && !inPlace_) ::unlink(partial_.c_str());
  named_ = false;
}

}  // namespace virelo::platform
