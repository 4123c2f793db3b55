#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace vellomar {

// The cell through which the window asks start-up to run a newly installed launcher once the
// window has closed. Two handles share it; every access holds its lock. A failure that
// interrupts a holder of the lock marks the cell broken, and a broken cell reads as empty.
class RestartRequest {
 public:
  // A new empty cell and its two handles.
  static std::pair<RestartRequest, RestartRequest> create();

  // Stores the executable to start after the window closes; a broken cell is left alone.
  void store(const std::filesystem::path& executable) const;

  // What a failure inside a holder of the lock leaves behind; tests use it.
  void mark_broken() const;

  // The stored path; nothing when empty or broken.
  std::optional<std::filesystem::path> read() const;

 private:
  struct Cell {
    std::mutex lock;
    std::optional<std::filesystem::path> path;
    bool broken = false;
  };
  explicit RestartRequest(std::shared_ptr<Cell> cell) : cell_(std::move(cell)) {}

  std::shared_ptr<Cell> cell_;
};

}  // namespace vellomar
