#pragma once

// POSIX file-descriptor helpers shared inside the platform layer.

#include <unistd.h>

#include <string_view>

#include "base/result.h"

namespace vellomar::platform {

// Writes every byte to the descriptor, going on after partial writes and interruptions.
// The error text is the system's.
Result<void> write_to_descriptor(int descriptor, std::string_view bytes);

// Closes the descriptor when the scope is left, whichever way.
struct ClosedOnExit {
  int descriptor;
  ~ClosedOnExit() { ::close(descriptor); }
};

}  // namespace vellomar::platform
