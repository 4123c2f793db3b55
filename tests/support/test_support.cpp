/*
 * Test helpers shared by both systems: TempDir cleanup, writing and reading whole files, sorted
 * folder listings, hashing through the sha256sum tool, the failure texts each system is expected
 * to show, and the paths of the built launcher and the shared test data. TempDir's constructor,
 * run_program and host_path, which sha256sum and the others call, come from the POSIX and Windows
 * files.
 */
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/os_error.h"
#include "platform/utf8_path.h"

namespace vellomar::testing {

TempDir::~TempDir() {
  // Tests make files read-only; give write access back so everything can go. A step of the
  // walk that fails ends it: the iterator does not move past a failed step, so going on would
  // repeat it for ever.
  std::error_code walk_error;
  for (auto it = std::filesystem::recursive_directory_iterator(path_, walk_error);
       !walk_error && it != std::filesystem::recursive_directory_iterator();
       it.increment(walk_error)) {
    // Each entry's error is ignored, so one entry whose permissions cannot change does not stop
    // the rest.
    std::error_code ignored;
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  }
  std::error_code ignored;
  // Errors are swallowed so the destructor never throws; a folder that cannot be removed stays
  // behind.
  std::filesystem::remove_all(path_, ignored);
}

void write_text(const std::filesystem::path& path, const std::string& contents) {
  // Missing parent folders are made first; create_directories throws if it cannot make them.
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  // Binary mode writes the bytes unchanged, with no newline translation on Windows, and trunc
  // replaces any earlier contents.
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << contents;
  // This check also catches a file that never opened, because a failed stream ignores the write.
  if (!file) throw std::runtime_error("cannot write " + path.string());
}

std::string read_text(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream contents;
  contents << file.rdbuf();
  return contents.str();
}

std::vector<std::string> names_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  // This directory_iterator overload takes no error_code, so it throws if the folder is missing.
  for (const auto& item : std::filesystem::directory_iterator(folder))
    names.push_back(item.path().filename().string());
  // Sorting keeps the result independent of the order the file system lists entries in.
  std::sort(names.begin(), names.end());
  return names;
}

std::string sha256sum(const std::filesystem::path& file) {
  ProgramRun run = run_program("/usr/bin/sha256sum", {host_path(file)});
  // A failing tool marks the test failed but does not stop it; the result is then whatever output
  // came back, cut to at most 64 characters.
  EXPECT_EQ(run.exit_code, 0) << run.err;
  // sha256sum prints the 64 hexadecimal digits first, then the file name.
  return run.out.substr(0, 64);
}

#if defined(_WIN32)
std::string not_found_text() {
  return platform::os_error_text(2);  // ERROR_FILE_NOT_FOUND
}
std::string folder_missing_text() {
  return platform::os_error_text(3);  // ERROR_PATH_NOT_FOUND
}
std::string access_denied_text() {
  return platform::os_error_text(5);  // ERROR_ACCESS_DENIED
}
std::string is_a_directory_text() {
  return platform::os_error_text(5);  // a folder cannot be opened as a file
}
std::string not_a_directory_text() {
  return platform::os_error_text(183);  // ERROR_ALREADY_EXISTS
}
std::string file_exists_text() {
  return platform::os_error_text(80);  // ERROR_FILE_EXISTS
}
std::string not_a_program_text(const std::filesystem::path& program) {
  // ERROR_BAD_EXE_FORMAT, whose text names the program by a placeholder the launcher fills.
  std::string text = platform::os_error_text(193);
  // Only the first placeholder is filled, with the program's file name.
  if (size_t at = text.find("%1"); at != std::string::npos)
    text.replace(at, 2, platform::path_display_text(program.filename()));
  return text;
}
#else
std::string not_found_text() {
  return "No such file or directory (os error 2)";
}
std::string folder_missing_text() {
  return "No such file or directory (os error 2)";
}
std::string access_denied_text() {
  return "Permission denied (os error 13)";
}
std::string is_a_directory_text() {
  return "Is a directory (os error 21)";
}
std::string not_a_directory_text() {
  return "Not a directory (os error 20)";
}
std::string file_exists_text() {
  return "File exists (os error 17)";
}
std::string not_a_program_text(const std::filesystem::path&) {
  return "Exec format error (os error 8)";
}
#endif

bool lone_surrogate_names_work() {
#if defined(_WIN32)
  // The probe runs once per process: it tries to make a folder named x followed by the lone
  // surrogate inside a throwaway folder.
  static const bool work = [] {
    TempDir dir;
    std::error_code error;
    return std::filesystem::create_directory(dir / std::wstring{L'x', wchar_t(0xD800)}, error);
  }();
  return work;
#else
  return true;
#endif
}

std::string upper(std::string text) {
  // The cast to unsigned char keeps bytes of 0x80 and above out of the negative values toupper
  // does not accept.
  for (char& c : text)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::filesystem::path launcher_binary() {
  return VELLOMAR_LAUNCHER_BINARY;
}

std::filesystem::path install_launcher_copy(const std::filesystem::path& folder,
                                            const std::string& name) {
  std::filesystem::create_directories(folder);
  std::filesystem::path copy = folder / name;
  // overwrite_existing lets a test install into the same folder more than once.
  std::filesystem::copy_file(launcher_binary(), copy,
                             std::filesystem::copy_options::overwrite_existing);
  return copy;
}

std::filesystem::path shared_testdata_dir() {
  return std::filesystem::path(VELLOMAR_SHARED_DIR) / "testdata";
}

}  // namespace vellomar::testing
