#pragma once

// What the tests of the console updater set up around the real executable: a launcher copy
// of their own whose launcher.json names a manifest on a local server, a game folder, and
// the manifest itself.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/test_server.h"
#include "support/test_support.h"

namespace vellomar::testing {

struct ServedArtifact {
  std::string version;
  std::string url;
  std::string sha256;
};

// A release manifest with the given runtime and, when given, a launcher build for the
// platform the tests run on.
std::string release_manifest(const ServedArtifact& runtime,
                             const std::optional<ServedArtifact>& launcher = std::nullopt);

// The state file of a runtime installed earlier.
std::string runtime_state_text(const std::string& version, const std::string& sha256);

std::vector<std::string> lines_of(const std::string& text);

// Every file under `root` (relative path -> contents), folders left out.
std::vector<std::pair<std::string, std::string>> files_under(const std::filesystem::path& root);

// Bytes that do not compress, the same for the same seed.
std::string random_bytes(uint32_t seed, size_t size);

// The game files of a runtime release (relative path -> contents): the executable and
// `data_files` data files of 4 KiB each, short texts in release 1 and bytes that do not
// compress in later ones, so that a later release's archive takes a while to download and its
// extraction sends a progress line for each file.
std::map<std::string, std::string> release_files(int release, int data_files);

// Writes `files` (relative path -> contents) under `tree` and packs that folder into `archive`
// with the zip command, as a release is built; whether the zip command succeeded (a failure is
// also reported to the running test).
bool zip_release(const std::map<std::string, std::string>& files, const std::filesystem::path& tree,
                 const std::filesystem::path& archive);

// A release archive served as runtime 2.0.0: one server hands out the archive, the other the
// manifest that names it with its digest.
struct ServedRelease {
  std::string digest;
  TestServer archive_server;
  TestServer manifest_server;

  explicit ServedRelease(const std::filesystem::path& archive);

  std::string archive_url() const;
  std::string manifest_url() const;
};

// A launcher copy in <dir>/bin beside a launcher.json naming `manifest_url`, and an empty
// game folder <dir>/game.
struct LauncherSetup {
  TempDir dir;
  std::filesystem::path bin;
  std::filesystem::path launcher;
  std::filesystem::path game;

  explicit LauncherSetup(const std::string& manifest_url,
                         const std::string& launcher_name = "vellomar-launcher");

  void use_manifest(const std::string& manifest_url) const;

  // Runs the launcher with --game-dir and the game folder, then `args`.
  ProgramRun run(std::vector<std::string> args, RunOptions options = {}) const;
};

}  // namespace vellomar::testing
