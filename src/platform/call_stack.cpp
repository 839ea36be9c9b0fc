#include "platform/call_stack.h"

#include <unwind.h>

namespace virelo::platform {
namespace {

struct Walk {
  std::uintptr_t entered = 0;
  bool left = false;  // reached a frame of another image
};

_Unwind_Reason_Code Look(_Unwind_Context* context, void* argument) {
  auto& walk = *static_cast<Walk*>(argument);
  // The return address points past the call; one byte back is inside it.
  const std::uintptr_t ip = _Unwind_GetIP(context);
  if (ip <= 1 || !InThisImage(ip - 1)) {
    walk.left = true;
    return _URC_NORMAL_STOP;
  }
  walk.entered = _Unwind_GetCFA(context);
  return _URC_NO_REASON;
}

}  // namespace

// Only this image's own unwind tables are read: the walk stops at the first
// frame of the host, whose tables (if any) are not ours to trust.
[[gnu::noinline]] std::uintptr_t StackWhereEntered() noexcept {
  Walk walk;
  _Unwind_Backtrace(Look, &walk);
  return walk.left ? walk.entered : 0;
}

}  // namespace virelo::platform
