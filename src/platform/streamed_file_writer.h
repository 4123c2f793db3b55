#pragma once

#include <filesystem>
#include <string_view>

#include "platform/result.h"

namespace vellomar::platform {

// A file written piece by piece, for content too large to hold in memory. Error texts are
// the system's.
class StreamedFileWriter {
 public:
  // Creates the file, or empties it when it exists.
  static Result<StreamedFileWriter> create(const std::filesystem::path& path);

  StreamedFileWriter(StreamedFileWriter&& other) noexcept;
  StreamedFileWriter& operator=(StreamedFileWriter&& other) noexcept;
  StreamedFileWriter(const StreamedFileWriter&) = delete;
  StreamedFileWriter& operator=(const StreamedFileWriter&) = delete;
  // Closes the file if close() was not called; errors are lost then.
  ~StreamedFileWriter();

  // Writes every byte, going on after partial writes.
  Result<void> write(std::string_view bytes);

  // Closes the file; a failure here can mean that written data was lost.
  Result<void> close();

 private:
  explicit StreamedFileWriter(int descriptor) : descriptor_(descriptor) {}
  int descriptor_ = -1;
};

}  // namespace vellomar::platform
