#pragma once

// Files another program has in hand, the Windows way (the Windows tests only): Windows lets
// a program keep others from reading or replacing a file it holds open, and a program can
// hand out bytes through a named pipe that readers open like a file.

#include <filesystem>
#include <string>
#include <thread>

namespace vellomar::testing {

// How a program holding a file lets others at it.
enum class Sharing {
  kNone,           // nobody else may open, replace or remove the file
  kReadAndDelete,  // others may read it and mark it for deletion, which waits for the close
};

// Holds a file open for reading, shared as `sharing` says, until this goes.
class FileHeldOpen {
 public:
  explicit FileHeldOpen(const std::filesystem::path& path, Sharing sharing = Sharing::kNone);
  ~FileHeldOpen();
  FileHeldOpen(const FileHeldOpen&) = delete;
  FileHeldOpen& operator=(const FileHeldOpen&) = delete;

 private:
  void* handle_;  // HANDLE
};

// A named pipe that gives its reader `bytes` and then breaks off, as a file whose program or
// network share goes away part-way: the read after the bytes fails.
class PipeThatBreaksOff {
 public:
  explicit PipeThatBreaksOff(std::string bytes);
  ~PipeThatBreaksOff();
  PipeThatBreaksOff(const PipeThatBreaksOff&) = delete;
  PipeThatBreaksOff& operator=(const PipeThatBreaksOff&) = delete;

  // The name to open it by (\\.\pipe\...).
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  void* pipe_;  // HANDLE, the writing end
  std::string bytes_;
  std::thread writer_;
};

}  // namespace vellomar::testing
