#include "support/zip_fixtures.h"

#include <stdexcept>

#include "support/test_support.h"

namespace vellomar::testing {

const std::filesystem::path& zip_fixtures_dir() {
  static TempDir folder;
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

}  // namespace vellomar::testing
