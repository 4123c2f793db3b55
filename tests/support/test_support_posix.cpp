// The parts of the test helpers that start programs and make folders the POSIX way.

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/test_support.h"

namespace vellomar::testing {

TempDir::TempDir() {
  // mkdtemp replaces the six X characters in place and creates the folder, so pattern ends up
  // holding the final path.
  std::string pattern = (std::filesystem::temp_directory_path() / "vellomar-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

namespace {

// Where standard output or standard error goes in the child: the write end of its pipe, a
// file of the run's own, or nothing (-1).
int stream_target(StreamTo to, int pipe_end, const std::filesystem::path& file) {
  if (to == StreamTo::pipe) return pipe_end;
  if (to == StreamTo::closed) return -1;
  // The file is opened in the parent before the fork; O_CLOEXEC keeps this descriptor out of the
  // program, which gets only the dup2 copy as its stream.
  int opened = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (opened < 0) throw std::runtime_error("cannot make " + file.string());
  return opened;
}

void direct_stream(int descriptor, int target) {
  // A closed stream is left unopened in the child, so the program starts without it.
  if (target < 0) {
    ::close(descriptor);
  } else {
    ::dup2(target, descriptor);
  }
}

}  // namespace

ProgramRun run_program(const std::filesystem::path& program, const std::vector<std::string>& args,
                       const RunOptions& options) {
  TempDir streams_dir;
  const std::filesystem::path out_file = streams_dir / "stdout";
  const std::filesystem::path err_file = streams_dir / "stderr";
  int out_pipe[2];
  int err_pipe[2];
  // O_CLOEXEC keeps the pipe ends out of the started program; the dup2 copies onto the standard
  // descriptors do not carry the flag.
  if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  int out_target = stream_target(options.stdout_to, out_pipe[1], out_file);
  int err_target = stream_target(options.stderr_to, err_pipe[1], err_file);
  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ::signal(SIGPIPE, SIG_DFL);
    int null_in = ::open("/dev/null", O_RDONLY);
    ::dup2(null_in, STDIN_FILENO);
    direct_stream(STDOUT_FILENO, out_target);
    direct_stream(STDERR_FILENO, err_target);
    exec_with_options(program, args, options);
  }
  for (int target : {out_target, err_target}) {
    // The parent closes its copy of each opened file, then its pipe write ends just below.
    if (target >= 0 && target != out_pipe[1] && target != err_pipe[1]) ::close(target);
  }
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);

  ProgramRun run;
  // With the parent's write ends closed, a read that returns 0 means every holder of that pipe,
  // the program included, has closed it.
  pollfd streams[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&run.out, &run.err};
  int open_streams = 2;
  // One deadline covers the whole run; each poll waits only for the time still left.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeout_seconds);
  while (open_streams > 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      ::kill(pid, SIGKILL);
      ADD_FAILURE() << program << " did not finish in time";
      break;
    }
    // An interrupted poll simply goes round again; any other poll error stops reading.
    if (::poll(streams, 2, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      if (streams[i].fd < 0 || streams[i].revents == 0) continue;
      char buffer[4096];
      ssize_t count = ::read(streams[i].fd, buffer, sizeof buffer);
      // A read of 0 or an error ends that stream; its slot becomes -1, which poll then skips.
      if (count > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(count));
      } else {
        ::close(streams[i].fd);
        streams[i].fd = -1;
        --open_streams;
      }
    }
  }
  for (pollfd& stream : streams) {
    if (stream.fd >= 0) ::close(stream.fd);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A program ended by a signal reports 128 plus the signal, so a timeout's SIGKILL gives 137.
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  // Streams sent to files are read only now, after the program has ended.
  if (options.stdout_to == StreamTo::file) run.out = read_text(out_file);
  if (options.stderr_to == StreamTo::file) run.err = read_text(err_file);
  return run;
}

void exec_with_options(const std::filesystem::path& program, const std::vector<std::string>& args,
                       const RunOptions& options) {
  // A working folder that cannot be entered ends the child with 126 and a failed exec with 127, so
  // both come back as the run's exit code.
  if (!options.working_dir.empty() && ::chdir(options.working_dir.c_str()) != 0) _exit(126);
  for (const std::string& name : options.unset_environment)
    ::unsetenv(name.c_str());
  for (const auto& [name, value] : options.environment)
    ::setenv(name.c_str(), value.c_str(), 1);
  // The program's own path becomes argv[0]; texts stays alive until execv, as argv points into its
  // strings.
  std::vector<std::string> texts{program.string()};
  texts.insert(texts.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& text : texts)
    argv.push_back(text.data());
  argv.push_back(nullptr);
  ::execv(program.c_str(), argv.data());
  _exit(127);
}

std::string host_path(const std::filesystem::path& path) {
  return path.string();
}

// POSIX file systems keep no short aliases.
std::optional<std::string> short_name_of(const std::filesystem::path&) {
  return std::nullopt;
}

}  // namespace vellomar::testing
