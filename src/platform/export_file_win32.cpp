#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>
#include <system_error>

#include "platform/export_file.h"

namespace virelo::platform {
namespace {

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  const bool drive = path.size() >= 2 && path[1] == ':';
  if (slash == std::string::npos) return drive ? path.substr(0, 2) : std::string(".");
  // The root of a drive or of the current drive keeps its separator.
  if (slash == 0 || (drive && slash == 2)) return path.substr(0, slash + 1);
  return path.substr(0, slash);
}

std::string Joined(const std::string& folder, const char* name) {
  const char last = folder.empty() ? '\0' : folder.back();
  return last == '\\' || last == '/' || last == ':' ? folder + name : folder + "\\" + name;
}

// No live process wrote a file last written at `written`: none has the
// number, or the one that has it started later (numbers are soon reused).
// A process of another user is taken for alive.
bool WriterGone(DWORD process, const FILETIME& written) {
  const HANDLE p = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, process);
  if (!p) return GetLastError() == ERROR_INVALID_PARAMETER;
  bool gone = WaitForSingleObject(p, 0) == WAIT_OBJECT_0;
  FILETIME created, exited, kernel, user;
  if (!gone && GetProcessTimes(p, &created, &exited, &kernel, &user)) gone = CompareFileTime(&created, &written) > 0;
  CloseHandle(p);
  return gone;
}

// Only what an export leaves: a plain file, empty or begun as a PDF or a PNG.
bool LeftByAnExport(const std::string& path) {
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  char head[5] = {};
  DWORD n = 0;
  const bool ours = GetFileType(file) == FILE_TYPE_DISK && ReadFile(file, head, sizeof head, &n, nullptr) &&
                    BegunAsExport(head, n);
  CloseHandle(file);
  return ours;
}

// The partial files of exports whose process was killed before it could
// remove them, looked for once per folder and process. A file a live
// process still writes stays; were it taken for stale, its writer's open
// handle, which does not share deletion, would keep it.
void RemoveStalePartials(const std::string& folder) {
  static std::mutex mutex;
  static std::set<std::string> seen;
  char full[MAX_PATH];
  const DWORD n = GetFullPathNameA(folder.c_str(), sizeof full, full, nullptr);
  std::string key = n > 0 && n < sizeof full ? std::string(full, n) : folder;
  std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; });
  {
    const std::lock_guard<std::mutex> lock(mutex);
    if (!seen.insert(key).second) return;
  }
  WIN32_FIND_DATAA found;
  const HANDLE search = FindFirstFileA(Joined(folder, "*.part*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  const long self = static_cast<long>(GetCurrentProcessId());
  do {
    const long writer = PartialFileWriter(found.cFileName);
    if (writer <= 0 || writer == self) continue;
    if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) continue;
    if (!WriterGone(static_cast<DWORD>(writer), found.ftLastWriteTime)) continue;
    const std::string path = Joined(folder, found.cFileName);
    if (LeftByAnExport(path)) DeleteFileA(path.c_str());
  } while (FindNextFileA(search, &found));
  FindClose(search);
}

bool Separator(char c) { return c == '\\' || c == '/'; }

// A name in the device namespace: \\.\pipe\NAME, \\.\COM10.
bool InDeviceSpace(const std::string& path) {
  if (path.size() <= 4 || !Separator(path[0]) || !Separator(path[1]) || (path[2] != '.' && path[2] != '?') ||
      !Separator(path[3])) {
    return false;
  }
  // \\?\C:\... and \\?\UNC\... are files' names in their long form.
  const std::string rest = path.substr(4);
  return !(rest.size() >= 2 && rest[1] == ':') && _strnicmp(rest.c_str(), "UNC", 3) != 0;
}

// That, or one of the reserved names of devices in any folder, with or
// without an extension (NUL, com1.txt, CONOUT$).
bool DeviceName(const std::string& path) {
  if (InDeviceSpace(path)) return true;
  std::size_t start = path.find_last_of("/\\:");
  start = start == std::string::npos ? 0 : start + 1;
  std::string base = path.substr(start, path.find_first_of(".:", start) - start);
  while (!base.empty() && base.back() == ' ') base.pop_back();
  if (_stricmp(base.c_str(), "CONIN$") == 0 || _stricmp(base.c_str(), "CONOUT$") == 0) return true;
  for (const char* name : {"CON", "PRN", "AUX", "NUL"}) {
    if (_stricmp(base.c_str(), name) == 0) return true;
  }
  return base.size() == 4 && (_strnicmp(base.c_str(), "COM", 3) == 0 || _strnicmp(base.c_str(), "LPT", 3) == 0) &&
         base[3] >= '1' && base[3] <= '9';
}

std::string SystemMessage(DWORD error) {
  return std::error_code(static_cast<int>(error), std::system_category()).message();
}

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

bool ExportFile::OpenDevice(const std::string& path) {
  if (!DeviceName(path)) return false;
  // Opened once only: opening a pipe takes its one waiting connection. A
  // pipe whose instances are all busy is refused rather than waited for.
  const HANDLE device = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
  if (device == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // Newer systems give a reserved name with an extension to a file, which
    // may not be there yet.
    if (!InDeviceSpace(path) && (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)) return false;
    error_ = SystemMessage(error);
    return true;
  }
  if (GetFileType(device) == FILE_TYPE_DISK) {  // a file after all: written beside
    CloseHandle(device);
    return false;
  }
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(device), _O_WRONLY | _O_BINARY);
  if (fd < 0) {
    CloseHandle(device);
    Fail(errno);
    return true;
  }
  handle_ = fd;
  inPlace_ = true;
  return true;
}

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
  folder_ = FolderOf(target);
  inPlace_ = false;
  regular_ = true;
  // No unnamed files here: a name of this process, which the next export
  // into the folder removes if the process dies.
  RemoveStalePartials(folder_);
  partial_ = target + ".part" + std::to_string(GetCurrentProcessId());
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
    error_ = SystemMessage(GetLastError());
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
