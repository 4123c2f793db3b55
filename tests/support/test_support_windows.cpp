// The parts of the test helpers that start programs and make folders the Windows way. The
// tests run under Wine; Linux programs (python3, openssl, sha256sum: any program named by an
// absolute Unix path) are run by host_bridge.py on the test's behalf.

#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <thread>

#include "platform/command_line_quoting.h"
#include "platform/json.h"
#include "platform/wide_text.h"
#include "support/host_bridge.h"
#include "support/program_start_windows.h"
#include "support/test_support.h"

namespace vellomar::testing {
namespace {

using platform::utf8_from_wide;
using platform::wide_from_utf8;

// A path that begins with a slash is taken for a Linux program to run through the host bridge; an
// empty path is not.
bool is_unix_program(const std::filesystem::path& program) {
  std::string text = program.string();
  return !text.empty() && text[0] == '/';
}

// The test's own environment with the options applied, as CreateProcessW takes it.
std::wstring environment_block(const RunOptions& options) {
  std::vector<std::wstring> entries;
  wchar_t* block = ::GetEnvironmentStringsW();
  // GetEnvironmentStringsW gives name=value strings, each ending in a null, with one more null
  // after the last.
  for (const wchar_t* entry = block; *entry != L'\0'; entry += wcslen(entry) + 1) {
    std::wstring text(entry);
    // The search for '=' starts at index 1 because some Windows entries, such as the per-drive
    // current folders, have names that begin with '='.
    std::wstring name = text.substr(0, text.find(L'=', 1));
    bool dropped = false;
    // Names compare without regard to case, as Windows variable names do; a variable that is both
    // unset and set is dropped here and added back below, so its set value wins.
    for (const std::string& unset : options.unset_environment)
      dropped = dropped || _wcsicmp(name.c_str(), wide_from_utf8(unset).c_str()) == 0;
    for (const auto& [added, value] : options.environment)
      dropped = dropped || _wcsicmp(name.c_str(), wide_from_utf8(added).c_str()) == 0;
    if (!dropped) entries.push_back(std::move(text));
  }
  ::FreeEnvironmentStringsW(block);
  for (const auto& [name, value] : options.environment)
    entries.push_back(wide_from_utf8(name + "=" + value));
  std::wstring joined;
  for (const std::wstring& entry : entries)
    joined += entry + L'\0';
  return joined + L'\0';
}

// Where standard output or standard error goes in the child: the write end of its pipe, a
// new file of the run's own (inheritable, like the pipe), or no handle at all.
HANDLE stream_target(StreamTo to, HANDLE pipe_end, const std::filesystem::path& file,
                     SECURITY_ATTRIBUTES* inheritable) {
  if (to == StreamTo::pipe) return pipe_end;
  if (to == StreamTo::closed) return nullptr;
  // CREATE_ALWAYS empties an existing file; the inheritable attributes let the child receive the
  // handle.
  HANDLE opened = ::CreateFileW(file.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ, inheritable,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (opened == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot make " + file.string());
  return opened;
}

void drain(HANDLE pipe, std::string* sink) {
  char buffer[4096];
  DWORD count = 0;
  // ReadFile fails with a broken pipe once every write end is closed, which ends the loop, as does
  // a read of zero bytes.
  while (::ReadFile(pipe, buffer, sizeof buffer, &count, nullptr) && count > 0)
    sink->append(buffer, count);
}

}  // namespace

PROCESS_INFORMATION start_windows_program(const std::filesystem::path& program,
                                          const std::vector<std::string>& args,
                                          const RunOptions& options, HANDLE input, HANDLE output,
                                          HANDLE error) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = output;
  startup.hStdError = error;
  std::vector<std::wstring> arguments;
  for (const std::string& arg : args)
    arguments.push_back(wide_from_utf8(arg));
  // build_command_line joins the program and its arguments into the single string Windows hands to
  // the child.
  std::wstring command_line = platform::build_command_line(program.wstring(), arguments);
  std::wstring environment = environment_block(options);
  std::wstring working_dir = options.working_dir.wstring();
  PROCESS_INFORMATION created{};
  // Inheritance is on so the handles in startup reach the child; the command line is passed
  // writable because CreateProcessW may change it, and CREATE_UNICODE_ENVIRONMENT marks the block
  // as UTF-16.
  if (!::CreateProcessW(program.wstring().c_str(), command_line.data(), nullptr, nullptr, TRUE,
                        CREATE_UNICODE_ENVIRONMENT, environment.data(),
                        working_dir.empty() ? nullptr : working_dir.c_str(), &startup, &created)) {
    // A null hProcess tells callers the start failed; they read GetLastError for the reason.
    created.hProcess = nullptr;
  }
  return created;
}

TempDir::TempDir() {
  wchar_t base[MAX_PATH + 1];
  DWORD length = ::GetTempPathW(MAX_PATH + 1, base);
  if (length == 0) throw std::runtime_error("GetTempPathW failed");
  // One generator per thread, each seeded once from random_device.
  thread_local std::mt19937_64 random_names{std::random_device{}()};
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path candidate =
        std::filesystem::path(base) /
        ("vellomar-test-" + std::to_string(random_names() % 1000000000));
    // CreateDirectoryW fails on a name already taken, so a clash just tries another name, up to
    // 100 times.
    if (::CreateDirectoryW(candidate.wstring().c_str(), nullptr)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary folder");
}

ProgramRun run_program(const std::filesystem::path& program, const std::vector<std::string>& args,
                       const RunOptions& options) {
  if (is_unix_program(program)) {
    std::vector<std::string> argv{program.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    // Linux programs go to the host bridge with only their arguments and working folder; the other
    // options are not passed on.
    return run_host_program(argv,
                            options.working_dir.empty() ? "" : host_path(options.working_dir));
  }
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  HANDLE out_read, out_write, err_read, err_write;
  if (!::CreatePipe(&out_read, &out_write, &inheritable, 0) ||
      !::CreatePipe(&err_read, &err_write, &inheritable, 0)) {
    throw std::runtime_error("CreatePipe failed");
  }
  ::SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
  ::SetHandleInformation(err_read, HANDLE_FLAG_INHERIT, 0);
  // Only the pipes' write ends stay inheritable, as the read ends were just cleared; NUL gives the
  // child an empty standard input.
  HANDLE null_in = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 &inheritable, OPEN_EXISTING, 0, nullptr);
  TempDir streams_dir;
  const std::filesystem::path out_file = streams_dir / "stdout";
  const std::filesystem::path err_file = streams_dir / "stderr";
  HANDLE out_target = stream_target(options.stdout_to, out_write, out_file, &inheritable);
  HANDLE err_target = stream_target(options.stderr_to, err_write, err_file, &inheritable);

  PROCESS_INFORMATION created =
      start_windows_program(program, args, options, null_in, out_target, err_target);
  bool started = created.hProcess != nullptr;
  // The error is saved before the calls that follow.
  DWORD start_error = started ? ERROR_SUCCESS : ::GetLastError();
  // The parent closes its copies of the opened files and of the pipe write ends, so the reader
  // threads see each pipe end once the child is gone.
  for (HANDLE target : {out_target, err_target}) {
    if (target != nullptr && target != out_write && target != err_write) ::CloseHandle(target);
  }
  ::CloseHandle(out_write);
  ::CloseHandle(err_write);
  ::CloseHandle(null_in);
  ProgramRun run;
  if (!started) {
    ::CloseHandle(out_read);
    ::CloseHandle(err_read);
    // A program that never started counts as a test failure and comes back with exit_code -1 and
    // no output.
    ADD_FAILURE() << "cannot start " << program << ": error " << start_error;
    return run;
  }
  // Both pipes are drained on threads while the child runs, so a child that fills a pipe buffer is
  // not left blocked.
  std::thread out_reader(drain, out_read, &run.out);
  std::thread err_reader(drain, err_read, &run.err);
  // On timeout the child is ended with 137, the code the POSIX run reports for a SIGKILL (128 plus
  // 9), and then awaited.
  if (::WaitForSingleObject(created.hProcess, options.timeout_seconds * 1000) != WAIT_OBJECT_0) {
    ::TerminateProcess(created.hProcess, 137);
    ADD_FAILURE() << program << " did not finish in time";
    ::WaitForSingleObject(created.hProcess, INFINITE);
  }
  // The pipes end when the child and everything that inherited them are gone; the launcher
  // starts its own programs without handing them on.
  out_reader.join();
  err_reader.join();
  ::CloseHandle(out_read);
  ::CloseHandle(err_read);
  DWORD status = 0;
  ::GetExitCodeProcess(created.hProcess, &status);
  ::CloseHandle(created.hProcess);
  ::CloseHandle(created.hThread);
  run.exit_code = static_cast<int>(status);
  if (options.stdout_to == StreamTo::file) run.out = read_text(out_file);
  if (options.stderr_to == StreamTo::file) run.err = read_text(err_file);
  return run;
}

std::string host_path(const std::filesystem::path& path) {
  using UnixName = char*(__cdecl*)(const wchar_t*);
  // wine_get_unix_file_name is looked up once; its absence from kernel32 means the tests are not
  // running under Wine.
  static auto to_unix = reinterpret_cast<UnixName>(reinterpret_cast<void*>(
      ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (to_unix == nullptr) throw std::runtime_error("not running under Wine");
  // The path is made absolute against the current folder before being converted.
  std::filesystem::path absolute = std::filesystem::absolute(path);
  char* name = to_unix(absolute.wstring().c_str());
  if (name == nullptr) throw std::runtime_error("no Unix name for " + path.string());
  std::string text(name);
  ::HeapFree(::GetProcessHeap(), 0, name);
  return text;
}

std::optional<std::string> short_name_of(const std::filesystem::path& path) {
  std::wstring wide = path.wstring();
  // With no buffer, GetShortPathNameW returns the size needed including the null; 0 means the path
  // cannot be resolved, for instance when it does not exist.
  DWORD needed = ::GetShortPathNameW(wide.c_str(), nullptr, 0);
  if (needed == 0) return std::nullopt;
  std::wstring short_path(needed, L'\0');
  DWORD written = ::GetShortPathNameW(wide.c_str(), short_path.data(), needed);
  // A second result at or above the first size means the buffer was too small, as when the path
  // changed between the calls; on success the count leaves out the null.
  if (written == 0 || written >= needed) return std::nullopt;
  short_path.resize(written);
  std::string name = std::filesystem::path(short_path).filename().string();
  // A last component equal to the long name means there is no separate alias.
  if (name == path.filename().string()) return std::nullopt;
  return name;
}

}  // namespace vellomar::testing
