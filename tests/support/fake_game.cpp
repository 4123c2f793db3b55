/*
 * Installs an executable named Burnout_PC.exe in a game folder and reads back what its run
 * recorded. On POSIX it is a shell script. The script can first wait for a file, then writes its
 * arguments, physical working directory and BRN_ASSERT_CONTINUE state to game-run.txt, then exits
 * with the chosen status. On Windows a built program is copied, and its status and wait path go
 * into fake-game.cfg. recorded_game_run parses the record in the order the script writes it.
 */
#include "support/fake_game.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include "support/test_support.h"

namespace vellomar::testing {
#if !defined(_WIN32)
namespace {

// Shell single quotes keep every byte but the quote itself.
std::string shell_quoted(const std::string& text) {
  // Each quote becomes '\'' (close, escaped quote, reopen), so it's gives 'it'\''s'.
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

}  // namespace
#endif

std::filesystem::path game_record_path(const std::filesystem::path& game_dir) {
  return game_dir / "game-run.txt";
}

#if defined(_WIN32)
// A Windows program (tests/helpers/fake_game_windows.cpp) with its settings beside it.
void install_fake_game(const std::filesystem::path& game_dir, int exit_status,
                       const std::filesystem::path& wait_for) {
  std::filesystem::create_directories(game_dir);
  // overwrite_existing lets a test install again into the same folder.
  std::filesystem::copy_file(VELLOMAR_FAKE_GAME, game_dir / "Burnout_PC.exe",
                             std::filesystem::copy_options::overwrite_existing);
  write_text(game_dir / "fake-game.cfg",
             std::to_string(exit_status) + "\n" + wait_for.string() + "\n");
}
#else
void install_fake_game(const std::filesystem::path& game_dir, int exit_status,
                       const std::filesystem::path& wait_for) {
  std::string script = "#!/bin/sh\n";
  // The wait gives up after 400 checks 0.05 s apart, about 20 s, and the script goes on either
  // way.
  if (!wait_for.empty()) {
    script += "i=0\nwhile [ ! -e " + shell_quoted(wait_for.string()) +
              " ] && [ $i -lt 400 ]; do sleep 0.05; i=$((i+1)); done\n";
  }
  // The record is written under another name and renamed, so a reader never sees half of it.
  std::string record = game_record_path(game_dir).string();
  // The argument count comes first, so the reader knows how many lines are arguments even when an
  // argument is empty.
  script +=
      "{\n"
      "  printf '%s\\n' \"$#\"\n"
      "  for a in \"$@\"; do printf '%s\\n' \"$a\"; done\n"
      "  pwd -P\n"
      "  if [ \"${BRN_ASSERT_CONTINUE+set}\" = set ]; then\n"
      "    printf 'set:%s\\n' \"$BRN_ASSERT_CONTINUE\"\n"
      "  else\n"
      "    printf 'unset\\n'\n"
      "  fi\n"
      "} > " +
      shell_quoted(record + ".part") + "\n" + "mv " + shell_quoted(record + ".part") + " " +
      shell_quoted(record) + "\n" + "exit " + std::to_string(exit_status) + "\n";
  // The script takes the game's executable name and mode 0755, so it starts like a program.
  std::filesystem::path program = game_dir / "Burnout_PC.exe";
  write_text(program, script);
  ::chmod(program.c_str(), 0755);
}
#endif

std::optional<GameRun> recorded_game_run(const std::filesystem::path& game_dir) {
  std::filesystem::path record = game_record_path(game_dir);
  // The rename keeps the record absent until it is complete, so a missing file means no finished
  // run.
  if (!std::filesystem::exists(record)) return std::nullopt;
  std::istringstream lines(read_text(record));
  std::string line;
  GameRun run;
  if (!std::getline(lines, line)) throw std::runtime_error("empty game record");
  // stoul throws when the first line is not a number.
  size_t count = std::stoul(line);
  for (size_t i = 0; i < count && std::getline(lines, line); ++i)
    run.arguments.push_back(line);
  std::getline(lines, run.working_dir);
  std::getline(lines, line);
  // Only a set: line fills assert_continue; the unset line leaves it as constructed.
  if (line.starts_with("set:")) run.assert_continue = line.substr(4);
  return run;
}

}  // namespace vellomar::testing
