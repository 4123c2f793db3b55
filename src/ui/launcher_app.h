#pragma once

// The whole state of the launcher window and the operations that change it. Everything here
// runs on the window's (main) thread; workers reach it only through `worker_rx`.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "config/game_config.h"
#include "config/launcher_prefs.h"
#include "config/save_slots.h"
#include "main/launch/app_start_args.h"
#include "main/launch/restart_request.h"
#include "platform/monotonic_clock.h"
#include "ui/frame_context.h"
#include "ui/gamepad.h"
#include "ui/notes_view.h"
#include "ui/slot_requests.h"
#include "ui/wrapped_text.h"
#include "updater/update_check.h"
#include "updater/worker_jobs.h"

namespace vellomar {

// The page on show; the order is the tab bar's.
enum class Tab : uint8_t { PLAY = 0, PROFILES = 1, SETTINGS = 2, UPDATES = 3 };

inline constexpr Tab kTabs[] = {Tab::PLAY, Tab::PROFILES, Tab::SETTINGS, Tab::UPDATES};

struct GamepadState {
  std::optional<GamepadContext> context;  // absent when the facility could not be opened
  std::optional<std::string> pad_name;    // the controller named in the footer
  std::chrono::steady_clock::time_point repeat_since;
  float stick_x = 0;
  float stick_y = 0;
  int8_t held_x = 0;  // the direction now held and repeating: -1, 0 or 1
  int8_t held_y = 0;
  bool is_playstation = false;  // the footer uses PlayStation button names
  bool repeating = false;       // past the first, longer repeat delay
  int8_t dpad_x = 0;
  int8_t dpad_y = 0;
};

// The licence-name editor and its on-screen keyboard.
struct NameEditor {
  std::string buffer;
  uint64_t slot = 1;
  uint64_t row = 1;
  uint64_t column = 0;
  bool open = false;
  bool shift = true;
};

// Which rows of a page's scrolling list (SETTINGS, PROFILES) the last frame showed whole (a row
// taller than the list's visible area: from its top, filling the rest), so that navigation
// changes no row the player cannot see.
struct ListSight {
  Tab tab = Tab::PLAY;
  uint64_t whole_rows = 0;   // bit i: row i is seen as above
  float visible_height = 0;  // of that area; when it changes (a resize) the focus is shown
};

// Runs a worker body on a thread of its own that nobody joins. An error when the thread could
// not be started (the body is then destroyed without running).
using WorkerThreadStarter = std::function<Result<void>(std::function<void()> body)>;

// Which job the window's channel belongs to, to name it if it ends without its last message.
enum class WorkerJob : uint8_t { None, Check, LauncherUpdate, RuntimeUpdate };

// The repaint the window asks for in every frame, so worker messages show without input.
inline constexpr std::chrono::milliseconds kRepaintInterval{33};

struct LauncherApp {
  std::filesystem::path game_dir;
  std::filesystem::path prefs_path;
  LauncherPrefs prefs;
  // launcher.json was there but could not be read; the first save of the preferences keeps it
  // as launcher.json.bad before it writes, and clears this.
  bool prefs_file_rejected = false;
  GameConfig game_config;
  std::vector<ProfileSlot> slots;
  std::vector<std::string> extra_args;
  GamepadState gamepad;
  std::string status;
  bool status_is_error = false;
  std::string progress_text;
  float progress = 0;
  bool busy = false;
  std::optional<UpdateCheck> last_check;
  std::string runtime_label;
  std::optional<WorkerReceiver> worker_rx;
  bool auto_update_pending = false;
  bool launch_after_update = false;
  std::optional<std::filesystem::path> restart_path;
  RestartRequest restart;
  Tab tab = Tab::PLAY;
  uint64_t focus = 0;
  // Set for the frame in which the gamepad or the keyboard moved the focus or acted on a row
  // out of sight: a scrolling list then brings the focused row into sight. The mouse never
  // sets it, so the wheel's scrolling stays where the player left it.
  bool reveal_focus = false;
  // The scrolling list as the last frame that drew one showed it; absent before.
  std::optional<ListSight> list_sight;
  std::optional<uint64_t> pending_delete;
  NameEditor name_editor;
  // UPDATES: the release notes as wrapped for their scrolling area and that area as last
  // drawn; how far the direct-boot card ended below the status card when the page was last
  // drawn, and the help card below the direct-boot card (0 before).
  WrappedText release_notes;
  NotesView notes_view;
  float cards_below_status = 0;
  float help_below_cards = 0;

  // How worker threads are started; tests put their own in.
  WorkerThreadStarter start_thread;
  // The monotonic clock that times the held-direction repeat; tests step their own.
  std::function<platform::MonotonicInstant()> monotonic_clock = platform::monotonic_now;
  // The job whose channel `worker_rx` is.
  WorkerJob running_job = WorkerJob::None;

  // The per-frame operation: the frame body, then a pending restart handed to start-up.
  void update(FrameContext& frame);
  // One frame: repaint request, worker messages, navigation, theme, panels and dialogs.
  void update_frame(FrameContext& frame);

  // Starts an update check on a worker unless a job runs.
  void start_update_check();
  // Starts the one installation the last check calls for; a check when there is none yet.
  void start_update();

  // Takes every message the worker has sent and applies them in order. A job whose worker
  // ended without its final message is ended here as a failure.
  void handle_worker_messages(FrameContext& frame);
  void apply_worker_message(WorkerMessage message, FrameContext& frame);
  // Copies `restart_path` into the cell shared with start-up, unless the cell is broken.
  void publish_restart_path();

  // Drawing; each needs a current ImGui frame.
  void draw_window(FrameContext& frame);
  void draw_header();
  void draw_footer();
  void draw_page(FrameContext& frame);

  // Opens a new channel and runs `run` with its sender on a worker thread.
  void start_worker(WorkerJob job, std::function<void(WorkerSender)> run);
  // Ends a job whose worker stopped without sending its final message.
  void end_job_without_result();

  // PLAY: starts the known update first when auto-update is on (the game follows a
  // successful runtime update), else saves the settings and starts the game, closing the
  // window once it runs.
  void play(FrameContext& frame);
  // The Left/Right step (-1 or +1) on the focused row of the current page.
  void gamepad_adjust(int32_t step);
  // Writes config.ini after the slot step; like save_prefs_after_toggle, a failure goes to
  // the status line and a success leaves it alone.
  void save_config_after_step();
  // Applies the PROFILES list's button requests: use, rename, duplicate, then delete.
  void apply_slot_requests(const SlotRequests& requests);
  // Deletes the save of the slot waiting in `pending_delete`, which is cleared first.
  void confirm_delete();
  // The PLAY and PROFILES pages and the body of the delete confirmation, whose two answers
  // (delete, cancel) are set when clicked.
  void draw_play_page(FrameContext& frame);
  void draw_profiles_page();
  void draw_delete_dialog(uint64_t number, bool* remove, bool* cancel);

  // SETTINGS: the page; one step of a row's value (in memory); writing config.ini and then
  // launcher.json with the outcome on the status line.
  void draw_settings_page();
  void adjust_setting(uint64_t row, int32_t step);
  void save_settings();
  // Writes launcher.json after a check box changed; a failure goes to the status line, a
  // success leaves it alone.
  void save_prefs_after_toggle();

  // UPDATES: the page.
  void draw_updates_page();

  // The licence-name editor: opening it for a slot, the body of its window (a clicked key's
  // label goes to `clicked_key`), one key's effect, and saving the edited name.
  void open_name_editor(uint64_t slot);
  void draw_keyboard(std::optional<std::string>& clicked_key);
  void keyboard_key(std::string_view label);
  void save_license_name();
};

// The busy overlay's content: the job's text and its progress bar.
void draw_busy_progress(std::string_view progress_text, float progress);

// Builds the window's state from what start-up hands over and starts the first update check.
// Never fails: every part falls back to its defaults.
LauncherApp create_launcher_app(AppStartArgs args, WorkerThreadStarter start_thread);

// True when the controller name is a PlayStation pad's (DualSense, DualShock, PS4, ...).
bool is_playstation_name(std::string_view name);

// Sets `pad_name` and `is_playstation` from the first connected pad; without a context or a
// connected pad `pad_name` becomes absent and `is_playstation` keeps its value.
void detect_controller(GamepadState& gamepad);

}  // namespace vellomar
