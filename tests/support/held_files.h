#pragma once

// Files another program has in hand, the Windows way (the Windows tests only): Windows lets
// a program keep others from reading or replacing a file it holds open, and a program can
// hand out bytes through a named pipe that readers open like a file.

#include <filesystem>
#include <string>
#include <thread>

namespace vellomar::testing {

// Holds a file open for reading and writing without sharing it: until this goes, nobody else
// can open, replace or remove the file.
class FileHeldOpen {
 public:
  explicit FileHeldOpen(const std::filesystem::path& path);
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
