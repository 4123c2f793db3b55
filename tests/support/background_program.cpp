#include "support/background_program.h"

namespace vellomar::testing {

std::optional<std::string> BackgroundProgram::wait_for_line(
    const std::function<bool(std::string_view)>& wanted, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  bool stream_open = true;
  while (true) {
    // Lines already pulled out of the pipe come first, one at a time, so that the test sees
    // them in order and leaves the later ones for its next call.
    while (!unread_lines_.empty()) {
      std::string line = std::move(unread_lines_.front());
      unread_lines_.erase(unread_lines_.begin());
      lines_.push_back(line);
      if (wanted(line)) return line;
    }
    if (!stream_open) return std::nullopt;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    Read read = read_some(left);
    if (read == Read::timed_out) return std::nullopt;
    stream_open = read == Read::bytes;
    size_t end;
    while ((end = pending_.find('\n')) != std::string::npos) {
      unread_lines_.push_back(pending_.substr(0, end));
      pending_.erase(0, end + 1);
    }
  }
}

std::optional<int> BackgroundProgram::wait_for_exit(std::chrono::milliseconds timeout) {
  if (!running_) return std::nullopt;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    if (std::optional<int> status = reap_if_ended()) {
      // What it wrote last stays readable through lines().
      wait_for_line([](std::string_view) { return false; }, std::chrono::milliseconds(200));
      return status;
    }
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    wait_for_line([](std::string_view) { return false; }, std::chrono::milliseconds(20));
  }
}

}  // namespace vellomar::testing
