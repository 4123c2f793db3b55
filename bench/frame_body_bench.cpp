// The launcher's frame body (worker messages, theme, panels, header, footer, busy overlay,
// page) and the minimal window's (one label), each from NewFrame to Render without any GL
// drawing, in headless Dear ImGui frames. Prints the median and 99th percentile of each, and
// the UPDATES page holding 1 MiB of release notes against the idle PLAY page (goal <= 2).

#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "main/launch/app_start_args.h"
#include "ui/fonts.h"
#include "ui/launcher_app.h"

namespace {

using Clock = std::chrono::steady_clock;

template <typename Body>
std::vector<double> time_frames(int count, Body body) {
  std::vector<double> micros;
  for (int i = 0; i < count; ++i) {
    Clock::time_point start = Clock::now();
    ImGui::NewFrame();
    body();
    ImGui::Render();
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  std::sort(micros.begin(), micros.end());
  return micros;
}

void print(const char* name, const std::vector<double>& micros) {
  std::printf("%s median_us=%.1f p99_us=%.1f\n", name, micros[micros.size() / 2],
              micros[micros.size() * 99 / 100]);
}

void start_context(bool window_fonts) {
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.DisplaySize = ImVec2(1020, 680);
  io.DeltaTime = 1.0f / 30;
  if (window_fonts) vellomar::load_window_fonts(io, 1.0f);
  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
}

}  // namespace

int main(int argc, char** argv) {
  int frames = argc > 1 ? std::atoi(argv[1]) : 3000;
  std::filesystem::path game = std::filesystem::temp_directory_path() / "vellomar-frame-bench";
  std::filesystem::create_directories(game);

  // What the launcher does before its first frame beyond what any window does: its fonts and
  // its state (settings, slots, runtime label, gamepads).
  Clock::time_point fonts_start = Clock::now();
  start_context(true);
  double fonts_ms = std::chrono::duration<double, std::milli>(Clock::now() - fonts_start).count();
  Clock::time_point app_start = Clock::now();
  auto [window_side, start_side] = vellomar::RestartRequest::create();
  vellomar::AppStartArgs args{
      .game_dir = game, .prefs_path = game / "launcher.json", .restart = std::move(window_side)};
  // Workers are not started: the frame is measured with the busy overlay of the start check.
  vellomar::LauncherApp app = vellomar::create_launcher_app(
      std::move(args), [](std::function<void()>) -> vellomar::Result<void> { return {}; });
  double app_ms = std::chrono::duration<double, std::milli>(Clock::now() - app_start).count();
  std::printf("startup fonts_ms=%.1f app_ms=%.1f\n", fonts_ms, app_ms);
  app.progress_text = "Downloading runtime v2.0.0 (128.0 MB / 256.0 MB)...";
  app.progress = 0.4f;
  print("launcher_busy", time_frames(frames, [&] {
          vellomar::FrameContext frame;
          app.update(frame);
        }));
  app.busy = false;
  app.worker_rx.reset();
  auto launcher_frame = [&] {
    vellomar::FrameContext frame;
    app.update(frame);
  };
  print("launcher_idle", time_frames(frames, launcher_frame));

  // UPDATES after a check that brought 1 MiB of notes: lines of release-note length, every
  // seventh long enough to wrap.
  vellomar::UpdateCheck check;
  check.manifest.runtime.version = "2.1.0";
  check.runtime_update_available = true;
  for (int i = 1; check.manifest.changelog.size() < (1u << 20); ++i) {
    check.manifest.changelog += "Fix " + std::to_string(i) + ": traffic on the island behaves";
    if (i % 7 == 0) check.manifest.changelog += ", and this entry runs on over two lines or more";
    check.manifest.changelog += ".\n";
  }
  check.manifest.changelog.resize(1u << 20);
  app.last_check = check;
  // The two pages take turns in short runs, so a machine busy with other work slows both alike.
  std::vector<double> play;
  std::vector<double> updates;
  for (int run = 0; run < 20; ++run) {
    app.tab = vellomar::Tab::PLAY;
    std::vector<double> on_play = time_frames(std::max(1, frames / 20), launcher_frame);
    play.insert(play.end(), on_play.begin(), on_play.end());
    app.tab = vellomar::Tab::UPDATES;
    std::vector<double> on_updates = time_frames(std::max(1, frames / 20), launcher_frame);
    updates.insert(updates.end(), on_updates.begin(), on_updates.end());
  }
  std::sort(play.begin(), play.end());
  std::sort(updates.begin(), updates.end());
  print("launcher_play_beside_updates", play);
  print("launcher_updates_1mib_notes", updates);
  std::printf("updates_1mib_notes_vs_play median_ratio=%.2f (goal <= 2)\n",
              updates[updates.size() / 2] / play[play.size() / 2]);
  ImGui::DestroyContext();

  start_context(false);
  print("minimal", time_frames(frames, [] {
          ImGui::Begin("label");
          ImGui::TextUnformatted("Minimal window");
          ImGui::End();
        }));
  ImGui::DestroyContext();
  std::filesystem::remove_all(game);
  return 0;
}
