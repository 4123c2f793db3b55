#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "base/result.h"

namespace vellomar::platform {

// The text of a creation that lost its name each time: `error` is the system's last one.
inline std::string name_taken_again_text(const std::string& error) {
  return "The name was taken again each time it was freed: " + error;
}

// A file open for writing from its start, for data that arrives piece by piece (a download).
// Error texts are the system's. A file still open when the object goes is closed.
class OutputFile {
 public:
  // Removes what is at the name (a leftover file, or a link, which is not followed) and creates
  // a new file there, without following a link either. It gets `new_file_permissions` less the
  // bits of the process's file-creation mask. Should something take the name again each time
  // it was freed, it gives up after kCreationAttempts tries with name_taken_again_text.
  static Result<OutputFile> create(const std::filesystem::path& path,
                                   uint32_t new_file_permissions = 0666);
  static constexpr int kCreationAttempts = 3;

  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  // Writes every byte, continuing after partial writes.
  Result<void> write_all(std::string_view bytes);

  // Puts the bytes written so far on disk (fsync; FlushFileBuffers on Windows), so that a power
  // cut after a later rename of the file cannot leave it empty under the new name.
  Result<void> flush_to_disk();

  Result<void> close();

 private:
#if defined(_WIN32)
  OutputFile(void* handle, std::filesystem::path path) : handle_(handle), path_(std::move(path)) {}
  void* handle_ = nullptr;  // the system's file handle
#else
  OutputFile(int descriptor, std::filesystem::path path)
      : descriptor_(descriptor), path_(std::move(path)) {}
  int descriptor_ = -1;
#endif
  std::filesystem::path path_;
};

}  // namespace vellomar::platform
