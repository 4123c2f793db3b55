/*
 * Starts processes on POSIX systems: spawn builds argv and an environment of the launcher's
 * variables with the additions on top, sets the working folder and SIGPIPE's default disposition
 * through posix_spawn, and gives the child's pid, which run_process_and_wait reaps at once and
 * start_process_detached reaps on a detached thread.
 */
#include "platform/process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/os_error.h"

extern char** environ;

namespace vellomar::platform {
namespace {

std::vector<std::string> build_environment(
    const std::vector<std::pair<std::string, std::string>>& additions) {
  std::vector<std::string> entries;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    std::string text(*entry);
    // A variable is matched by the text before its first '='; an entry without one is its own
    // name.
    std::string name = text.substr(0, text.find('='));
    bool replaced = false;
    for (const auto& [added_name, value] : additions) {
      if (added_name == name) replaced = true;
    }
    // A variable the additions name is dropped here and added at the end, so PATH=/usr/bin with
    // the addition PATH=/opt ends as one PATH=/opt.
    if (!replaced) entries.push_back(std::move(text));
  }
  for (const auto& [name, value] : additions)
    entries.push_back(name + "=" + value);
  return entries;
}

// The pointers point into `texts`, which must stay alive and unchanged until posix_spawn has used
// them; the closing nullptr ends the list as argv and envp need.
std::vector<char*> pointers_to(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts)
    pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

Result<pid_t> spawn(const ProcessSpec& process) {
  // A relative program path names a file seen from the launcher's own folder, as it does on
  // Windows; here the child changes folder before it runs the program, so anchor it first.
  std::filesystem::path program = process.program;
  if (program.is_relative() && !process.working_dir.empty()) {
    std::error_code error;
    program = std::filesystem::absolute(program, error);
    if (error) return fail(os_error_text(error));
  }
  std::vector<std::string> argument_texts;
  // The child's argv[0] is the program as given, not the absolute path computed above.
  argument_texts.push_back(process.program.native());
  for (const std::string& argument : process.arguments)
    argument_texts.push_back(argument);
  std::vector<std::string> environment_texts = build_environment(process.environment_additions);
  std::vector<char*> argv = pointers_to(argument_texts);
  std::vector<char*> envp = pointers_to(environment_texts);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!process.working_dir.empty()) {
    posix_spawn_file_actions_addchdir_np(&actions, process.working_dir.c_str());
  }
  // The launcher ignores SIGPIPE for itself; the child starts with the usual dispositions.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

  pid_t pid = 0;
  int status = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // posix_spawn returns the error number itself rather than setting errno, so that number is what
  // gets shown.
  if (status != 0) return fail(os_error_text(status));
  return pid;
}

int wait_for(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    // Gives -1 when waiting fails other than by interruption; EINTR waits again.
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A child killed by a signal gives 128 plus its number, such as 137 for SIGKILL (9).
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

Result<int> run_process_and_wait(const ProcessSpec& process) {
  Result<pid_t> pid = spawn(process);
  if (!pid) return fail(pid.error());
  return wait_for(*pid);
}

Result<void> start_process_detached(const ProcessSpec& process) {
  Result<pid_t> pid = spawn(process);
  if (!pid) return fail(pid.error());
  // The thread only waits, so the child is reaped when it ends and its status is dropped.
  std::thread([child = *pid] { wait_for(child); }).detach();
  return {};
}

std::optional<std::string> environment_variable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace vellomar::platform
