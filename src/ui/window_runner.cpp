#include "ui/window_runner.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "platform/process.h"
#include "ui/fonts.h"

namespace vellomar {
namespace {

using Clock = std::chrono::steady_clock;

std::optional<Key> key_of(SDL_Keycode code) {
  switch (code) {
    case SDLK_ESCAPE:
      return Key::Escape;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return Key::Enter;
    case SDLK_SPACE:
      return Key::Space;
    case SDLK_UP:
      return Key::ArrowUp;
    case SDLK_DOWN:
      return Key::ArrowDown;
    case SDLK_LEFT:
      return Key::ArrowLeft;
    case SDLK_RIGHT:
      return Key::ArrowRight;
    case SDLK_q:
      return Key::Q;
    case SDLK_e:
      return Key::E;
    case SDLK_PAGEUP:
      return Key::PageUp;
    case SDLK_PAGEDOWN:
      return Key::PageDown;
    case SDLK_F2:
      return Key::F2;
    case SDLK_F5:
      return Key::F5;
    default:
      return std::nullopt;
  }
}

// Everything the runner holds, released in reverse order of creation whatever path is taken.
struct WindowResources {
  bool sdl = false;
  SDL_Window* window = nullptr;
  SDL_GLContext gl = nullptr;
  bool imgui = false;
  bool imgui_sdl = false;
  bool imgui_gl = false;

  ~WindowResources() {
    if (imgui_gl) ImGui_ImplOpenGL3_Shutdown();
    if (imgui_sdl) ImGui_ImplSDL2_Shutdown();
    if (imgui) ImGui::DestroyContext();
    if (gl) SDL_GL_DeleteContext(gl);
    if (window) SDL_DestroyWindow(window);
    if (sdl) SDL_Quit();
  }
};

Failure sdl_failure() {
  return fail(SDL_GetError());
}

// A fingerprint of everything a frame draws: two frames with the same fingerprint put the
// same picture on the screen.
uint64_t draw_fingerprint(const ImDrawData* data) {
  uint64_t hash = 1469598103934665603ull;
  auto mix = [&hash](const void* bytes, size_t size) {
    const unsigned char* at = static_cast<const unsigned char*>(bytes);
    for (; size >= 8; size -= 8, at += 8) {
      uint64_t word;
      std::memcpy(&word, at, 8);
      hash = (hash ^ word) * 1099511628211ull;
      hash ^= hash >> 29;
    }
    for (; size > 0; --size, ++at)
      hash = (hash ^ *at) * 1099511628211ull;
  };
  mix(&data->DisplaySize, sizeof data->DisplaySize);
  mix(&data->FramebufferScale, sizeof data->FramebufferScale);
  for (int i = 0; i < data->CmdListsCount; ++i) {
    const ImDrawList* list = data->CmdLists[i];
    mix(list->VtxBuffer.Data, list->VtxBuffer.size_in_bytes());
    mix(list->IdxBuffer.Data, list->IdxBuffer.size_in_bytes());
    for (const ImDrawCmd& command : list->CmdBuffer) {
      mix(&command.ClipRect, sizeof command.ClipRect);
      mix(&command.TextureId, sizeof command.TextureId);
      mix(&command.VtxOffset, sizeof command.VtxOffset);
      mix(&command.IdxOffset, sizeof command.IdxOffset);
      mix(&command.ElemCount, sizeof command.ElemCount);
    }
  }
  return hash;
}

// Takes one SDL event into the frame; false when it ends the window. `stale` is set when the
// system may have lost or changed what the window shows.
bool take_event(const SDL_Event& event, SDL_Window* window, FrameContext& frame, bool& stale) {
  ImGui_ImplSDL2_ProcessEvent(&event);
  if (event.type == SDL_QUIT) return false;
  if (event.type == SDL_WINDOWEVENT) stale = true;
  if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE &&
      event.window.windowID == SDL_GetWindowID(window)) {
    return false;
  }
  if (event.type == SDL_KEYDOWN) {
    if (std::optional<Key> key = key_of(event.key.keysym.sym)) frame.key_presses.push_back(*key);
  }
  if (std::optional<GamepadEvent> pad = gamepad_event_from_sdl(event))
    frame.gamepad_events.push_back(*pad);
  return true;
}

}  // namespace

Result<void> run_window(const WindowOptions& options, const AppCreator& create) {
  WindowResources resources;
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return sdl_failure();
  resources.sdl = true;

  // Without any display SDL settles for a driver that draws nowhere, which would leave an
  // invisible launcher running. Only an explicit choice gets those.
  std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if ((driver == "offscreen" || driver == "dummy") &&
      !platform::environment_variable("SDL_VIDEODRIVER")) {
    return fail("no display available (SDL fell back to its " + driver + " video driver)");
  }

  SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 2);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  resources.window = SDL_CreateWindow(
      options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
      options.height, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!resources.window) return sdl_failure();
  SDL_SetWindowMinimumSize(resources.window, options.min_width, options.min_height);
  // The application starts as soon as its window exists: its update check then runs while the
  // OpenGL context and the fonts are being made.
  FrameUpdate update = create();

  resources.gl = SDL_GL_CreateContext(resources.window);
  if (!resources.gl) return sdl_failure();
  SDL_GL_MakeCurrent(resources.window, resources.gl);
  SDL_GL_SetSwapInterval(1);

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  resources.imgui = true;
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // the window stores nothing of its own
  io.LogFilename = nullptr;
  resources.imgui_sdl = ImGui_ImplSDL2_InitForOpenGL(resources.window, resources.gl);
  resources.imgui_gl = ImGui_ImplOpenGL3_Init("#version 150");
  if (!resources.imgui_sdl || !resources.imgui_gl)
    return fail("Dear ImGui could not start on this OpenGL context");

  // Sizes are points; a high-density display has more pixels per point.
  int window_width = 0, drawable_width = 0, ignored = 0;
  SDL_GetWindowSize(resources.window, &window_width, &ignored);
  SDL_GL_GetDrawableSize(resources.window, &drawable_width, &ignored);
  float scale = window_width > 0 ? std::max(1.0f, float(drawable_width) / window_width) : 1.0f;
  load_window_fonts(io, scale);

  Clock::time_point due = Clock::now();
  bool running = true;
  bool stale = true;                  // the window shows nothing of ours yet
  std::optional<uint64_t> presented;  // the fingerprint of the picture on screen
  while (running) {
    FrameContext frame;
    SDL_Event event;
    // Sleep until input arrives or the repaint is due; never spin.
    if (due == Clock::time_point::max()) {
      if (SDL_WaitEvent(&event) == 1) running = take_event(event, resources.window, frame, stale);
    } else {
      auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(due - Clock::now());
      if (wait.count() > 0 && SDL_WaitEventTimeout(&event, static_cast<int>(std::min<int64_t>(
                                                               wait.count(), 60000))) == 1)
        running = take_event(event, resources.window, frame, stale);
    }
    while (running && SDL_PollEvent(&event) == 1)
      running = take_event(event, resources.window, frame, stale);
    if (!running) break;

    Clock::time_point frame_start = Clock::now();
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    update(frame);
    ImGui::Render();

    // Every frame runs the application, but a picture the screen already shows is not drawn
    // again: with software OpenGL that would cost a core's worth of time while idle.
    uint64_t fingerprint = draw_fingerprint(ImGui::GetDrawData());
    if (stale || presented != fingerprint) {
      int width = 0, height = 0;
      SDL_GL_GetDrawableSize(resources.window, &width, &height);
      glViewport(0, 0, width, height);
      glClearColor(((options.background >> 16) & 0xFF) / 255.0f,
                   ((options.background >> 8) & 0xFF) / 255.0f,
                   (options.background & 0xFF) / 255.0f, 1);
      glClear(GL_COLOR_BUFFER_BIT);
      ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
      SDL_GL_SwapWindow(resources.window);
      presented = fingerprint;
      stale = false;
    }

    if (frame.close_requested) break;
    // Without a request the next frame waits for input alone.
    due = frame.repaint_after ? frame_start + *frame.repaint_after : Clock::time_point::max();
  }
  // The application goes before the window and SDL it may still use.
  update = nullptr;
  return {};
}

}  // namespace vellomar
