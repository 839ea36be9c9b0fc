#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/device.h"
#include "platform/quiet_pipe_posix.h"

namespace virelo::platform {
namespace {

using Clock = std::chrono::steady_clock;

int MillisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

void Pause() { poll(nullptr, 0, 20); }

// A FIFO opened for reading and writing is its own reader: the bytes would
// land in its buffer and be lost. Opened for writing only, it refuses while
// nobody reads, so a reader that comes within the wait still gets them.
int OpenDevice(const char* name, Clock::time_point deadline) {
  struct stat st {};
  const bool fifo = stat(name, &st) == 0 && S_ISFIFO(st.st_mode);
  // Non-blocking: a serial port without carrier must not hang the open, nor a full device the write.
  const int flags = (fifo ? O_WRONLY : O_RDWR) | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
  for (;;) {
    const int fd = open(name, flags);
    if (fd >= 0 || !fifo || errno != ENXIO || MillisecondsLeft(deadline) == 0) return fd;
    Pause();
  }
}

bool WriteAll(int fd, const unsigned char* data, std::size_t count, Clock::time_point deadline) {
  const QuietPipe quiet;  // a FIFO whose reader left
  while (count > 0) {
    const ssize_t n = write(fd, data, count);
    if (n > 0) {
      data += n;
      count -= static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
    pollfd p{fd, POLLOUT, 0};
    const int left = MillisecondsLeft(deadline);
    if (left == 0 || poll(&p, 1, left) <= 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL))) return false;
  }
  return true;
}

// A serial line takes the bytes into the driver's queue at once; they count
// as sent once the line has taken them out. What is left at the deadline is
// dropped, or closing would wait for it.
bool Drained(int fd, Clock::time_point deadline) {
  if (!isatty(fd)) return true;
  for (;;) {
    int queued = 0;
    if (ioctl(fd, TIOCOUTQ, &queued) != 0 || queued == 0) return true;
    if (MillisecondsLeft(deadline) == 0) {
      tcflush(fd, TCOFLUSH);
      return false;
    }
    Pause();
  }
}

}  // namespace

std::int32_t WriteToDevice(const char* name, const void* data, std::size_t count) {
  if (!name) return -1;
  const Clock::time_point deadline = Clock::now() + kDeviceWait;
  const int fd = OpenDevice(name, deadline);
  if (fd < 0) return -1;
  bool sent = true;
  if (data && count > 0) {
    sent = WriteAll(fd, static_cast<const unsigned char*>(data), count, deadline) && Drained(fd, deadline);
  }
  close(fd);
  return sent ? 1 : -1;
}

}  // namespace virelo::platform
