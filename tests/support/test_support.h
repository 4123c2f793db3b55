#pragma once

// Helpers shared by the tests: temporary folders, small files, and running the real
// launcher executable with captured output.

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vellomar::testing {

// A fresh folder, removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

void write_text(const std::filesystem::path& path, const std::string& contents);
std::string read_text(const std::filesystem::path& path);

struct ProgramRun {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// Where a started program's standard output or standard error goes.
enum class StreamTo {
  pipe,    // a pipe the test reads while the program runs
  file,    // a file of the run's own, read once the program has ended
  closed,  // nowhere: the program starts without that stream
};

struct RunOptions {
  std::filesystem::path working_dir;                             // empty: inherit
  std::vector<std::pair<std::string, std::string>> environment;  // set on top
  std::vector<std::string> unset_environment;                    // removed first
  StreamTo stdout_to = StreamTo::pipe;
  StreamTo stderr_to = StreamTo::pipe;
  int timeout_seconds = 60;
};

// Runs a program to its end, giving what arrived on its output streams (through a pipe or a
// file, as the options choose; nothing from a closed one).
ProgramRun run_program(const std::filesystem::path& program, const std::vector<std::string>& args,
                       const RunOptions& options = {});

// The built launcher.
std::filesystem::path launcher_binary();

// Copies the built launcher into a folder (as `name`) so a test owns its launcher folder.
std::filesystem::path install_launcher_copy(const std::filesystem::path& folder,
                                            const std::string& name = "vellomar-launcher");

// The names in a folder, sorted.
std::vector<std::string> names_in(const std::filesystem::path& folder);

// A file's SHA-256 as the system's sha256sum tool computes it, in lower-case hexadecimal.
std::string sha256sum(const std::filesystem::path& file);

// ASCII letters in upper case.
std::string upper(std::string text);

// The path as the Linux programs the tests use (python3, openssl, sha256sum) see it: the path
// itself on Linux, its Unix path under Wine.
std::string host_path(const std::filesystem::path& path);

// In a forked child: applies the options' folder and environment and runs the program.
// Never returns.
[[noreturn]] void exec_with_options(const std::filesystem::path& program,
                                    const std::vector<std::string>& args,
                                    const RunOptions& options);

// The launcher's texts for common file-system failures on the system the tests run on: the C
// library's texts on Linux, the system's own messages under Windows.
std::string not_found_text();        // a missing file
std::string folder_missing_text();   // a file in a folder that is not there
std::string access_denied_text();    // replacing a read-only file
std::string is_a_directory_text();   // writing a file where a folder is
std::string not_a_directory_text();  // making a folder where a file is
std::string file_exists_text();      // creating a file whose name is taken
// Starting `program`, a file that holds no program.
std::string not_a_program_text(const std::filesystem::path& program);

// Whether folders here can take a name holding a lone UTF-16 surrogate, as Windows (NTFS) names
// may. Wine 8 cannot store one, its Unix names being UTF-8; POSIX names are bytes and take the
// surrogate's three bytes like any others.
bool lone_surrogate_names_work();

// The short (8.3) alias Windows gives an existing file or folder, when it has one other than
// its name (LAUNCH~1.JSO for launcher.json on NTFS, a hashed one under Wine); nothing on
// POSIX systems, which have none.
std::optional<std::string> short_name_of(const std::filesystem::path& path);

// The shared test data folder beside the project.
std::filesystem::path shared_testdata_dir();

}  // namespace vellomar::testing
