#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "base/result.h"
#include "platform/file_identity.h"

namespace vellomar::platform {

// The text of a creation that lost its name each time: `error` is the system's last one.
inline std::string name_taken_again_text(const std::string& error) {
  return "The name was taken again each time it was freed: " + error;
}

// A file open for writing from its start, for data that arrives piece by piece (a download).
// Error texts are the system's, but the renames' name their file. A file still open when the
// object goes is closed. While it is open, its identity (file_identity.h) belongs to no other
// file, so a name can be checked against it. Another program may still rename it away or put
// another file at its name (on Windows it is open with leave to delete, and a rename with POSIX
// semantics replaces an open file), which the renames below find out.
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

  // The name it was created under, or last renamed to.
  const std::filesystem::path& path() const { return path_; }

  // Which file this is, taken when it was created.
  const FileIdentity& identity() const { return identity_; }

  // Gives the file these permission bits through the open file, never through a name, so no
  // other file can get them. Windows files have none: there a mode without any write bit puts
  // the read-only mark on (through the handle), and another one leaves the file as it is.
  Result<void> set_permissions(uint32_t permissions);

  // Up to `count` of the file's first bytes, read through the open file.
  Result<std::string> read_start(size_t count);

  // Renames the file over `to`, as rename_replace (files.h) does, or as rename_over_program
  // (program_rename.h) does whatever the mode of the file there, but only while its name still
  // holds this file: else "{path} was replaced meanwhile" and nothing is renamed. A rename by
  // name keeps a moment between that look and the rename itself. The file stays open and goes
  // by `to` afterwards. A refused rename names `to`, the name being written: "{error}: {to}"
  // (see error_naming).
  Result<void> rename_replace(const std::filesystem::path& to);
  Result<void> rename_over_program(const std::filesystem::path& to);

  // Closes the file and removes it from its name, for a file that is not to be kept: only
  // while the name still holds it, so a file another program put there meanwhile stays.
  // Failures are ignored, as clean-ups' are.
  void discard();

 private:
#if defined(_WIN32)
  OutputFile(void* handle, std::filesystem::path path, FileIdentity identity)
      : handle_(handle), path_(std::move(path)), identity_(identity) {}
  void* handle_ = nullptr;  // the system's file handle
#else
  OutputFile(int descriptor, std::filesystem::path path, FileIdentity identity)
      : descriptor_(descriptor), path_(std::move(path)), identity_(identity) {}
  int descriptor_ = -1;
#endif
  std::filesystem::path path_;
  FileIdentity identity_;
};

}  // namespace vellomar::platform
