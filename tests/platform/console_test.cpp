#include "platform/console.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/test_support.h"

namespace vellomar::platform {
namespace {

using vellomar::testing::read_text;
using vellomar::testing::TempDir;

TEST(PrepareProcess, LinesForAbsentStreamsAreDroppedAndNeverReachFilesOpenedLater) {
  TempDir dir;
  const std::string first = (dir / "first").string();
  const std::string second = (dir / "second").string();
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Started without standard output and standard error, as from a desktop shortcut.
    ::close(STDOUT_FILENO);
    ::close(STDERR_FILENO);
    prepare_process();
    // Without care these would take the numbers 1 and 2 and receive the console lines.
    int a = ::open(first.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int b = ::open(second.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    write_stdout_line("a line for standard output");
    write_stderr_line("a line for standard error");
    ::_exit(a >= 0 && b >= 0 && ::close(a) == 0 && ::close(b) == 0 ? 0 : 3);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(read_text(first), "");
  EXPECT_EQ(read_text(second), "");
}

}  // namespace
}  // namespace vellomar::platform
