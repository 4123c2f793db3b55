/*
 * Implements the shared restart cell. create gives two handles that hold one Cell, and store, read
 * and mark_broken each take the cell's mutex for the whole access. If assigning or copying the
 * path throws while the lock is held, the cell is marked broken before the exception propagates.
 * After that, store does nothing and read returns nothing for both handles.
 */
#include "main/launch/restart_request.h"

namespace vellomar {

std::pair<RestartRequest, RestartRequest> RestartRequest::create() {
  auto cell = std::make_shared<Cell>();
  return {RestartRequest(cell), RestartRequest(cell)};
}

void RestartRequest::store(const std::filesystem::path& executable) const {
  std::lock_guard<std::mutex> hold(cell_->lock);
  if (cell_->broken) return;
  try {
    cell_->path = executable;
  } catch (...) {
    cell_->broken = true;
    throw;
  }
}

void RestartRequest::mark_broken() const {
  std::lock_guard<std::mutex> hold(cell_->lock);
  cell_->broken = true;
}

std::optional<std::filesystem::path> RestartRequest::read() const {
  std::lock_guard<std::mutex> hold(cell_->lock);
  if (cell_->broken) return std::nullopt;
  try {
    return cell_->path;
  } catch (...) {
    cell_->broken = true;
    throw;
  }
}

}  // namespace vellomar
