/*
 * Starts a private Xvfb server for tests and reads its screen and windows through outside
 * programs. The constructor forks Xvfb and learns its display number over a pipe, keeping ":N" in
 * name_. screenshot and wait_for_window pass that name to import and xdotool. Screenshot holds
 * parsed PPM pixels that pixel and near_colour read. The destructor stops and reaps the server.
 */
#include "support/virtual_display.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/test_support.h"

namespace vellomar::testing {

uint32_t Screenshot::pixel(int x, int y) const {
  // Points outside the image read as 0xFFFFFFFF, which no 0xRRGGBB pixel can equal.
  if (x < 0 || y < 0 || x >= width || y >= height) return 0xFFFFFFFF;
  // Row by row at three bytes a pixel: x=2, y=1 in a 4-wide image gives (1*4+2)*3 = 18.
  size_t at = (static_cast<size_t>(y) * width + x) * 3;
  return (uint32_t(rgb[at]) << 16) | (uint32_t(rgb[at + 1]) << 8) | rgb[at + 2];
}

bool near_colour(uint32_t pixel, uint32_t colour, int tolerance) {
  // The per-channel differences are summed: 0x101520 against 0x10141E gives 0+1+2 = 3, under the
  // default 60.
  int distance = 0;
  for (int shift : {16, 8, 0})
    distance += std::abs(int((pixel >> shift) & 0xFF) - int((colour >> shift) & 0xFF));
  return distance < tolerance;
}

VirtualDisplay::VirtualDisplay(int width, int height) {
  // Xvfb writes the display number it took to the descriptor given by -displayfd.
  int number_pipe[2];
  if (::pipe(number_pipe) != 0) throw std::runtime_error("pipe failed");
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    ::close(number_pipe[0]);
    // Xvfb's own output is silenced, while the pipe's write end stays open across exec for
    // -displayfd.
    int null_device = ::open("/dev/null", O_RDWR);
    ::dup2(null_device, STDIN_FILENO);
    ::dup2(null_device, STDOUT_FILENO);
    ::dup2(null_device, STDERR_FILENO);
    std::string fd = std::to_string(number_pipe[1]);
    std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
             "tcp", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(number_pipe[1]);
  std::string number;
  pollfd stream{number_pipe[0], POLLIN, 0};
  // Each byte waits at most 20 s, and a timeout, end of file or newline ends the number; nothing
  // read means Xvfb did not start.
  while (::poll(&stream, 1, 20000) > 0) {
    char c = 0;
    if (::read(number_pipe[0], &c, 1) != 1 || c == '\n') break;
    number.push_back(c);
  }
  ::close(number_pipe[0]);
  if (number.empty()) throw std::runtime_error("Xvfb did not start (is xvfb installed?)");
  name_ = ":" + number;
}

VirtualDisplay::~VirtualDisplay() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  // Waiting after SIGTERM reaps the server before the object goes.
  int status = 0;
  ::waitpid(pid_, &status, 0);
}

Screenshot VirtualDisplay::screenshot() const {
  TempDir dir;
  std::filesystem::path file = dir / "screen.ppm";
  ProgramRun run = run_program("/usr/bin/import", {"-display", name_, "-window", "root", "-depth",
                                                   "8", "ppm:" + file.string()});
  if (run.exit_code != 0) throw std::runtime_error("import failed: " + run.err);
  std::string data = read_text(file);
  // A binary PPM: "P6", width, height, maximum value, one white-space byte, then the pixels.
  std::istringstream header(data);
  std::string magic;
  int max_value = 0;
  Screenshot shot;
  header >> magic >> shot.width >> shot.height >> max_value;
  if (magic != "P6" || max_value != 255) throw std::runtime_error("unexpected screenshot format");
  // tellg stands after the maximum value, and +1 skips exactly one white-space byte, because pixel
  // bytes may themselves look like white space.
  size_t start = static_cast<size_t>(header.tellg()) + 1;
  shot.rgb.assign(data.begin() + static_cast<std::ptrdiff_t>(start), data.end());
  if (shot.rgb.size() < static_cast<size_t>(shot.width) * shot.height * 3)
    throw std::runtime_error("short screenshot");
  return shot;
}

std::optional<WindowGeometry> VirtualDisplay::wait_for_window(
    const std::string& title, std::chrono::milliseconds timeout) const {
  RunOptions options{.environment = {{"DISPLAY", name_}}};
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    // The title is anchored as a pattern so only an exact match is found; the first id listed is
    // used.
    ProgramRun search = run_program(
        "/usr/bin/xdotool", {"search", "--onlyvisible", "--name", "^" + title + "$"}, options);
    std::istringstream ids(search.out);
    std::string id;
    if (search.exit_code == 0 && ids >> id) {
      ProgramRun geometry =
          run_program("/usr/bin/xdotool", {"getwindowgeometry", "--shell", id}, options);
      WindowGeometry window;
      std::istringstream lines(geometry.out);
      std::string line;
      while (std::getline(lines, line)) {
        // Each line carries one KEY=value, and each sscanf matches only its own prefix, leaving
        // the other fields unchanged.
        std::sscanf(line.c_str(), "X=%d", &window.x);
        std::sscanf(line.c_str(), "Y=%d", &window.y);
        std::sscanf(line.c_str(), "WIDTH=%d", &window.width);
        std::sscanf(line.c_str(), "HEIGHT=%d", &window.height);
      }
      // A width still at 0 means no usable geometry, so the search repeats every 100 ms until the
      // deadline.
      if (window.width > 0) return window;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return std::nullopt;
}

}  // namespace vellomar::testing
