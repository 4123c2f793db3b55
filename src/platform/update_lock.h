#pragma once

#include <filesystem>
#include <optional>

#include "base/result.h"

namespace vellomar::platform {

// An exclusive lock on a file, held by one open file of this process until the object goes or
// release() is called, and by nothing else: it dies with the process, however that ends, and a
// program started meanwhile does not inherit it.
//
// The lock file is never truncated and never deleted, neither here nor by its holder: the lock
// belongs to the open file, not to the name, so a file deleted under a waiting holder would let
// a newcomer lock a fresh file at the same name while the old holder still runs.
class UpdateLock {
 public:
  // Opens the file at `path` (created when missing, with no link at the name followed) and
  // locks it without waiting. Nothing when another open file, in this process or another one,
  // holds its lock. Errors: "Cannot create {path}: {error}" when the file cannot be opened or
  // made (a link at the name is refused), "Cannot lock {path}: {error}" when the system cannot
  // lock it (a file system without locks).
  static Result<std::optional<UpdateLock>> try_take(const std::filesystem::path& path);

  UpdateLock(UpdateLock&& other) noexcept;
  UpdateLock& operator=(UpdateLock&& other) noexcept;
  UpdateLock(const UpdateLock&) = delete;
  UpdateLock& operator=(const UpdateLock&) = delete;
  ~UpdateLock();

  // Gives the lock up now; the file stays.
  void release();

 private:
#if defined(_WIN32)
  explicit UpdateLock(void* handle) : handle_(handle) {}
  void* handle_ = nullptr;  // the system's file handle
#else
  explicit UpdateLock(int descriptor) : descriptor_(descriptor) {}
  int descriptor_ = -1;
#endif
};

}  // namespace vellomar::platform
