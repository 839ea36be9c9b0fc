/*
 * Answers questions about the process, clock, files and loaded images through Linux and POSIX
 * calls, and forces a memory barrier on all threads. The functions are independent of each other;
 * the barrier and the image test each keep one static value, set on first use.
 */
#include <dlfcn.h>
#include <linux/membarrier.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

#include <cerrno>
#include <cstring>

#include "platform/call_stack.h"
#include "platform/system.h"

namespace virelo::platform {

int ProcessId() { return static_cast<int>(::getpid()); }

std::tm UtcTime(std::int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  return tm;
}

std::int64_t LocalOffset(std::int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm local{};
  localtime_r(&t, &local);
  return local.tm_gmtoff;
}

FileStatus StatFile(const std::string& path) {
  FileStatus status;
  struct stat st {};
  // stat follows symbolic links, so a link reports its target's kind, size and time.
  if (::stat(path.c_str(), &st) != 0) {
    status.error = std::strerror(errno);
    return status;
  }
  status.kind = S_ISREG(st.st_mode) ? FileKind::Regular : S_ISDIR(st.st_mode) ? FileKind::Directory : FileKind::Other;
  status.size = static_cast<std::uint64_t>(st.st_size);
  // Widened before multiplying: 2 s and 5 ns give 2000000005.
  status.modifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return status;
}

void BarrierOnEveryThread() noexcept {
  // The kernel refuses the private expedited command until the process has registered; registering
  // again is harmless.
  if (::syscall(SYS_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0 &&
      ::syscall(SYS_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0) == 0)
    return;
  if (::syscall(SYS_membarrier, MEMBARRIER_CMD_GLOBAL, 0, 0) == 0) return;
  // No membarrier (an old kernel, a sandbox): taking write access from a
  // page every thread may have touched makes the kernel interrupt each CPU
  // that runs one of them, which serialises it.
  const std::size_t size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  static void* const page = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (page != MAP_FAILED) {
    // The write gives the page a real writable mapping; without one, mprotect would have nothing
    // to revoke on other CPUs.
    static_cast<volatile char*>(page)[0] = 1;
    if (::mprotect(page, size, PROT_READ) == 0) ::mprotect(page, size, PROT_READ | PROT_WRITE);
  }
  std::atomic_thread_fence(std::memory_order_seq_cst);
}

// Compares load bases; if our own base cannot be found, every address gets false.
bool InThisImage(std::uintptr_t address) noexcept {
  static const void* const ours = [] {
    Dl_info info{};
    return dladdr(reinterpret_cast<const void*>(&InThisImage), &info) ? info.dli_fbase : nullptr;
  }();
  Dl_info info{};
  return ours && dladdr(reinterpret_cast<const void*>(address), &info) && info.dli_fbase == ours;
}

}  // namespace virelo::platform
