#pragma once

#include <filesystem>
#include <string_view>

#include "platform/result.h"

namespace vellomar::platform {

// A file open for writing from its start, for data that arrives piece by piece (a download).
// Error texts are the system's. A file still open when the object goes is closed.
class OutputFile {
 public:
  // Creates the file, or truncates it to zero length when it exists.
  static Result<OutputFile> create(const std::filesystem::path& path);

  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  // Writes every byte, continuing after partial writes.
  Result<void> write_all(std::string_view bytes);

  Result<void> close();

 private:
#if defined(_WIN32)
  explicit OutputFile(void* handle) : handle_(handle) {}
  void* handle_ = nullptr;  // the system's file handle
#else
  explicit OutputFile(int descriptor) : descriptor_(descriptor) {}
  int descriptor_ = -1;
#endif
};

}  // namespace vellomar::platform
