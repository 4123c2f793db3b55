// Preloaded into a window program by the benchmark: when the program presents its first
// frame, writes the CLOCK_MONOTONIC time in nanoseconds to $FIRST_FRAME_FILE and ends the
// process at once.

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

extern "C" void SDL_GL_SwapWindow(void* window) {
  using Swap = void (*)(void*);
  auto real = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "SDL_GL_SwapWindow"));
  real(window);
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  if (const char* path = std::getenv("FIRST_FRAME_FILE")) {
    if (std::FILE* out = std::fopen(path, "w")) {
      std::fprintf(out, "%lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
      std::fclose(out);
    }
  }
  _exit(0);
}
