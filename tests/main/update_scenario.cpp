/*
 * Shared helpers for the tests that run the real launcher against local servers. They build
 * manifest and runtime-state JSON text, make repeatable file contents and zip archives, and split
 * or list what a run left behind. LauncherSetup installs a launcher copy in dir/bin and creates
 * dir/game. It writes a launcher.json naming the manifest, and its run passes --game-dir so that
 * every run targets that game folder. ServedRelease serves one archive together with a manifest
 * that carries the archive's URL and SHA-256 as runtime version 2.0.0.
 */
#include "main/update_scenario.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>

#include "updater/launcher_artifact.h"

namespace vellomar::testing {
namespace {

std::string artifact_json(const ServedArtifact& artifact) {
  // Every artifact gets size 0 and an empty filename; the fields are pasted in without JSON
  // escaping.
  return R"({"version": ")" + artifact.version + R"(", "url": ")" + artifact.url +
         R"(", "sha256": ")" + artifact.sha256 + R"(", "size": 0, "filename": ""})";
}

}  // namespace

std::string release_manifest(const ServedArtifact& runtime,
                             const std::optional<ServedArtifact>& launcher) {
  std::string launchers = "{}";
  // Without a launcher artifact, the launcher object is the empty {}.
  if (launcher) {
    launchers =
        "{\"" + std::string(launcher_artifact_key()) + "\": " + artifact_json(*launcher) + "}";
  }
  return R"({"schema": 1, "updated_at": "2025-06-01T00:00:00+00:00", "changelog": "", )"
         R"("launcher": )" +
         launchers + R"(, "runtime": )" + artifact_json(runtime) + "}";
}

std::string runtime_state_text(const std::string& version, const std::string& sha256) {
  return "{\n  \"version\": \"" + version + "\",\n  \"sha256\": \"" + sha256 +
         "\",\n  \"installed_at\": \"2025-01-01T00:00:00+00:00\"\n}";
}

std::string random_bytes(uint32_t seed, size_t size) {
  // A fixed seed gives the same bytes on every run. Each byte is the low 8 bits of one 32-bit
  // draw.
  std::mt19937 generator(seed);
  std::string bytes(size, '\0');
  for (char& byte : bytes)
    byte = static_cast<char>(generator() & 0xFF);
  return bytes;
}

std::map<std::string, std::string> release_files(int release, int data_files) {
  std::map<std::string, std::string> files;
  files["Burnout_PC.exe"] = "executable of release " + std::to_string(release) + "\n";
  for (int i = 0; i < data_files; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "data/file_%03d.bin", i);
    // Release 1 gets readable text. Every other release gets 4096 random bytes seeded by the
    // index, so data/file_007.bin is identical in releases 2 and 3.
    files[name] = release == 1 ? "release 1 of " + std::string(name)
                               : random_bytes(static_cast<uint32_t>(i), 4096);
  }
  return files;
}

bool zip_release(const std::map<std::string, std::string>& files, const std::filesystem::path& tree,
                 const std::filesystem::path& archive) {
  for (const auto& [name, contents] : files)
    write_text(tree / name, contents);
  // Zips from inside `tree` with ".", so entry names are relative to it. -r recurses and -X leaves
  // out extra file attributes. A non-zero exit records a test failure and returns false.
  ProgramRun zipped = run_program("/usr/bin/zip", {"-q", "-r", "-X", host_path(archive), "."},
                                  {.working_dir = tree});
  EXPECT_EQ(zipped.exit_code, 0) << zipped.err;
  return zipped.exit_code == 0;
}

ServedRelease::ServedRelease(const std::filesystem::path& archive)
    : digest(sha256sum(archive)),
      archive_server(ServedRoutes{{.path = "/release2.zip", .body_file = archive}}),
      manifest_server(ServedRoutes{
          {.path = "/latest.json", .body = release_manifest({"2.0.0", archive_url(), digest})}}) {}

std::string ServedRelease::archive_url() const {
  return archive_server.url("/release2.zip");
}

std::string ServedRelease::manifest_url() const {
  return manifest_server.url("/latest.json");
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // A trailing newline adds no empty line: "a\nb\n" gives {"a","b"}, "a\n\nb" gives {"a","","b"},
  // and empty text gives nothing.
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::vector<std::pair<std::string, std::string>> files_under(const std::filesystem::path& root) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& item : std::filesystem::recursive_directory_iterator(root)) {
    // Folders are skipped, so an empty folder never shows up. Names are relative with forward
    // slashes and sorted, so a comparison does not depend on traversal order.
    if (item.is_directory()) continue;
    files.emplace_back(std::filesystem::relative(item.path(), root).generic_string(),
                       read_text(item.path()));
  }
  std::sort(files.begin(), files.end());
  return files;
}

LauncherSetup::LauncherSetup(const std::string& manifest_url, const std::string& launcher_name)
    : bin(dir / "bin"), game(dir / "game") {
  launcher = install_launcher_copy(bin, launcher_name);
  std::filesystem::create_directories(game);
  use_manifest(manifest_url);
}

void LauncherSetup::use_manifest(const std::string& manifest_url) const {
  // Rewrites the whole file with auto_update on, so calling it again points the same setup at
  // another manifest.
  write_text(bin / "launcher.json",
             "{\"auto_update\": true, \"manifest_url\": \"" + manifest_url + "\"}");
}

ProgramRun LauncherSetup::run(std::vector<std::string> args, RunOptions options) const {
  // The game folder comes first, ahead of the test's own arguments, so a test never has to pass
  // it.
  args.insert(args.begin(), {"--game-dir", game.string()});
  return run_program(launcher, args, options);
}

}  // namespace vellomar::testing
