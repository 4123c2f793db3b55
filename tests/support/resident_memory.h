#pragma once

// The process's resident memory, for tests that bound what a piece of work holds at its
// peak. Linux only (no Windows side): it reads /proc/self/status and resets the peak through
// /proc/self/clear_refs.

#include <cstdint>

namespace vellomar::testing {

// Makes the peak what the process holds now; false when the system does not allow it.
bool reset_peak_resident_memory();

// Bytes the process holds now, and the most it held since the last reset.
uint64_t resident_bytes();
uint64_t peak_resident_bytes();

}  // namespace vellomar::testing
