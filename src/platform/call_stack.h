// Where on this thread's stack the library was entered: what tells a call
// made from inside a host's callback from one made after the host left it
// without returning.
#pragma once

#include <cstdint>

namespace virelo::platform {

// The stack pointer of the host's call into the library: the call frame
// address of the outermost of the frames of this image that lead to the
// caller. 0 when the frames cannot be walked.
std::uintptr_t StackWhereEntered() noexcept;

// Whether an address lies in the image (library or program) this code is in.
bool InThisImage(std::uintptr_t address) noexcept;

}  // namespace virelo::platform
