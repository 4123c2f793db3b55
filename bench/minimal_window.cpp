// The benchmark's peer window: SDL2, an OpenGL 3.2 core context and Dear ImGui, one label,
// a repaint every 33 ms, paced the same way as the launcher (sleeping in
// SDL_WaitEventTimeout until input arrives or the repaint is due).

#include <SDL.h>
#include <SDL_opengl.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

#include <chrono>

// No overview; the window requests a 3.2 forward-compatible core profile before creating the
// window and context, because these attributes only affect contexts created after they are set,
// and "#version 150" below is the GLSL version that matches OpenGL 3.2.
int main(int, char**) {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 2);
  SDL_Window* window =
      SDL_CreateWindow("Minimal Window", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1020, 680,
                       SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
  if (!window) return 1;
  SDL_GLContext gl = SDL_GL_CreateContext(window);
  SDL_GL_MakeCurrent(window, gl);
  // Swap interval 1 ties each swap to the display refresh, so SDL_GL_SwapWindow may block until
  // the next vertical blank.
  SDL_GL_SetSwapInterval(1);
  ImGui::CreateContext();
  ImGui::GetIO().IniFilename = nullptr;
  ImGui_ImplSDL2_InitForOpenGL(window, gl);
  ImGui_ImplOpenGL3_Init("#version 150");

  using Clock = std::chrono::steady_clock;
  // Because `due` starts at now, the first pass computes a wait of zero or less, skips the
  // blocking wait and draws the first frame at once.
  Clock::time_point due = Clock::now();
  bool running = true;
  while (running) {
    SDL_Event event;
    // duration_cast truncates: if the last frame began 10.3 ms ago, the wait is 22 ms; a wait of
    // zero or less skips SDL_WaitEventTimeout and repaints straight away.
    auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(due - Clock::now());
    if (wait.count() > 0 && SDL_WaitEventTimeout(&event, int(wait.count())) == 1) {
      ImGui_ImplSDL2_ProcessEvent(&event);
      if (event.type == SDL_QUIT) running = false;
    }
    // Drains every event queued after the wake-up, so a burst of input is handled in this one
    // frame instead of one event per repaint.
    while (SDL_PollEvent(&event) == 1) {
      ImGui_ImplSDL2_ProcessEvent(&event);
      if (event.type == SDL_QUIT) running = false;
    }
    // Taken before the frame is built, so the next repaint falls due 33 ms after this one began,
    // however long drawing and the swap take.
    Clock::time_point start = Clock::now();
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    ImGui::Begin("label");
    ImGui::TextUnformatted("Minimal window");
    ImGui::End();
    ImGui::Render();
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(window, &width, &height);
    glViewport(0, 0, width, height);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    SDL_GL_SwapWindow(window);
    due = start + std::chrono::milliseconds(33);
  }
  // Shutdown runs in the reverse order of setup: the ImGui back ends, then the ImGui context, then
  // the GL context and window, then SDL.
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext();
  SDL_GL_DeleteContext(gl);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
