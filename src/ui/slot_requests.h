#pragma once

// The buttons of the PROFILES list record which slot they were pressed for; the page applies
// the requests once after the list, in this order.

#include <cstdint>
#include <optional>

namespace vellomar {

struct SlotRequests {
  std::optional<uint64_t> use;
  std::optional<uint64_t> rename;
  std::optional<uint64_t> duplicate;
  std::optional<uint64_t> remove;  // asks for the delete confirmation
};

}  // namespace vellomar
