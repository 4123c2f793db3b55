#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "base/result.h"

namespace vellomar::platform {

// A file open for writing from its start, for data that arrives piece by piece (a download).
// Error texts are the system's. A file still open when the object goes is closed.
class OutputFile {
 public:
  // Creates the file, or truncates it to zero length when it exists. A file it creates gets
  // `new_file_permissions` less the bits of the process's file-creation mask; an existing one
  // keeps its own.
  static Result<OutputFile> create(const std::filesystem::path& path,
                                   uint32_t new_file_permissions = 0666);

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
