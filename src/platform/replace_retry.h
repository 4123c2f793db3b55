#pragma once

// When Windows refuses to move a new file over one that another program has open for a moment
// (a virus scanner, an indexer, another save finishing its flush), the move is tried again
// after a pause, for about half a second in all. The decision is kept free of system calls so
// that every build checks it.

#include <chrono>
#include <cstdint>
#include <optional>

namespace vellomar::platform {

// The Windows error codes of a refused move that may clear by themselves.
inline constexpr uint32_t kWindowsAccessDenied = 5;       // ERROR_ACCESS_DENIED
inline constexpr uint32_t kWindowsSharingViolation = 32;  // ERROR_SHARING_VIOLATION
inline constexpr uint32_t kWindowsLockViolation = 33;     // ERROR_LOCK_VIOLATION

// No pause is begun that would take the time waited past this.
inline constexpr std::chrono::milliseconds kReplaceRetryBudget{500};

// The pause before the next try after the move was refused with `error` for the `refusals`th
// time (1 for the first), `waited` having passed since the first refusal; nothing when the
// refusal stands. A target marked read-only is never tried again, whatever the error: it
// cannot be replaced. Sharing and lock violations are tried again, and so is a denied access,
// which is how Windows refuses to replace a file open without leave to delete it. The pauses
// double from 1 ms up to 100 ms each: 1, 2, 4, 8, 16, 32, 64, 100, 100 and 100 ms, 427 ms in
// all, when each lasts what was asked.
std::optional<std::chrono::milliseconds> pause_before_replacing_again(
    uint32_t error, bool target_read_only, int refusals, std::chrono::milliseconds waited);

}  // namespace vellomar::platform
