/*
 * Provides ZIP archives for tests by running Python. One set is built once by a script into a
 * temporary folder that lasts as long as the program, and other archives are built from name and
 * contents pairs.
 */
#include "support/zip_fixtures.h"

#include <stdexcept>

#include "support/test_support.h"

namespace vellomar::testing {

const std::filesystem::path& zip_fixtures_dir() {
  static TempDir folder;
  // The script runs at most once per program; if it throws, the static stays unset and a later
  // call runs it again.
  static const std::filesystem::path built = [] {
    std::filesystem::path script =
        std::filesystem::path(VELLOMAR_TESTS_DIR) / "support" / "zip_fixtures.py";
    ProgramRun run =
        run_program("/usr/bin/env", {"python3", host_path(script), host_path(folder.path())});
    if (run.exit_code != 0) {
      throw std::runtime_error("zip_fixtures.py failed: " + run.out + run.err);
    }
    return folder.path();
  }();
  return built;
}

void write_zip(const std::filesystem::path& archive,
               const std::vector<std::pair<std::string, std::string>>& entries) {
  std::vector<std::string> args = {"python3", "-c",
                                   "import sys, zipfile\n"
                                   "with zipfile.ZipFile(sys.argv[1], 'w') as archive:\n"
                                   "    for name, data in zip(sys.argv[2::2], sys.argv[3::2]):\n"
                                   "        archive.writestr(name, data)\n",
                                   host_path(archive)};
  // Names and contents go in as alternating arguments, which the script reads back through
  // sys.argv[2::2] and sys.argv[3::2].
  for (const auto& [name, contents] : entries) {
    args.push_back(name);
    args.push_back(contents);
  }
  ProgramRun run = run_program("/usr/bin/env", args);
  if (run.exit_code != 0) throw std::runtime_error("writing " + archive.string() + ": " + run.err);
}

}  // namespace vellomar::testing
