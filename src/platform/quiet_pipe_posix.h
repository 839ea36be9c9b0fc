// A pipe or FIFO whose reader has left raises SIGPIPE at the write, which
// ends a host that has not chosen otherwise. Held back in the writing thread
// while a QuietPipe lives; one raised meanwhile is taken, never delivered:
// the write's EPIPE says all there is to say.
#pragma once

#include <pthread.h>
#include <signal.h>

#include <cerrno>
#include <ctime>

namespace virelo::platform {

class QuietPipe {
 public:
  QuietPipe() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
    held_ = Pending();  // the host's own, held back before: left to it
  }
  ~QuietPipe() {
    const int error = errno;
    if (!held_ && Pending()) {
      const timespec now{};
      while (sigtimedwait(&pipe_, nullptr, &now) < 0 && errno == EINTR) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    errno = error;
  }
  QuietPipe(const QuietPipe&) = delete;
  QuietPipe& operator=(const QuietPipe&) = delete;

 private:
  static bool Pending() {
    sigset_t pending;
    return sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
  }

  sigset_t pipe_, old_;
  bool held_ = false;
};

}  // namespace virelo::platform
