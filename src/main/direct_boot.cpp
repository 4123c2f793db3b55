#include <string>
#include <vector>

#include "config/game_config.h"
#include "config/save_slots.h"
#include "main/launch/game_launch.h"
#include "main/run_modes.h"
#include "platform/console.h"
#include "updater/console_update.h"

namespace vellomar {
namespace {

uint64_t boot_slot(const LaunchArgs& args, const GameConfig& config) {
  if (args.save_slot && *args.save_slot >= 1 && *args.save_slot <= kSlotCount)
    return *args.save_slot;
  return config.save_slot;
}

// The command line's name exactly as typed (the launch trims it); else the slot's own name.
std::string boot_player_name(const LaunchArgs& args, const std::vector<ProfileSlot>& slots,
                             uint64_t slot) {
  if (args.player_name) return *args.player_name;
  size_t index = slot == 0 ? 0 : slot - 1;
  return index < slots.size() ? slots[index].license_name : std::string();
}

}  // namespace

// Boots the game without the window and waits for it. The command line's slot and name
// serve this one launch: nothing is written to config.ini, slot.ini or launcher.json.
int boot_game_directly(const StartContext& context, bool auto_update) {
  if (auto_update) {
    // A failed update must not keep the player from the installed game.
    Result<ConsoleUpdateOutcome> updated =
        run_console_update(context.prefs.manifest_url, context.game_dir);
    if (!updated) {
      platform::write_stderr_line("[vellomar] Auto-update skipped (" + updated.error() +
                                  "); booting installed game.");
    } else if (updated->restart_failure) {
      // The new build is installed; this process is the old one, so the boot stops here.
      platform::write_stderr_line(restart_failure_line(*updated->restart_failure));
      return 1;
    } else if (updated->restarted) {
      // The new launcher was started with these same arguments and boots the game itself.
      return 0;
    }
  }

  GameConfig config = load_game_config(context.game_dir);
  uint64_t slot = boot_slot(context.args, config);
  std::vector<ProfileSlot> slots = scan_save_slots(context.game_dir);

  LaunchRequest request;
  request.game_dir = context.game_dir;
  request.save_slot = std::to_string(slot);
  request.player_name = boot_player_name(context.args, slots, slot);
  request.wine_binary = context.prefs.wine_binary;
  request.extra_args = context.args.extra_args;
  request.skip_videos = context.prefs.skip_videos;

  if (Result<void> launched = launch_game(request, true); !launched) {
    platform::write_stderr_line("[vellomar] " + launched.error());
    return 1;
  }
  return 0;
}

}  // namespace vellomar
