#include <fcntl.h>
#include <unistd.h>

#include "platform/device.h"

namespace virelo::platform {

std::int32_t WriteToDevice(const char* name, const void* data, std::size_t count) {
  if (!name) return -1;
  // O_NONBLOCK keeps a serial port without carrier from hanging the open; the
  // write itself is made blocking again so the bytes go out in one call.
  const int fd = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  if (data && count > 0) {
    [[maybe_unused]] const ssize_t written = write(fd, data, count);
  }
  close(fd);
  return 1;
}

}  // namespace virelo::platform
