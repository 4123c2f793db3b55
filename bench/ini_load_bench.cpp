// What the launcher does with a config.ini, for bench/ini_bench.sh, one process per run so that
// GNU time gives each its own time and peak memory:
//   ini_load_bench document FILE   IniDocument::load of the file; prints its sections and keys
//   ini_load_bench boot GAME_DIR   what a direct boot reads: load_game_config, scan_save_slots

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "config/game_config.h"
#include "config/ini_document.h"
#include "config/save_slots.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: ini_load_bench document FILE | boot GAME_DIR\n");
    return 2;
  }
  const std::filesystem::path path = argv[2];
  if (std::strcmp(argv[1], "document") == 0) {
    vellomar::IniDocument ini = vellomar::IniDocument::load(path);
    size_t keys = 0;
    for (const vellomar::IniSection& section : ini.sections)
      keys += section.entries.size();
    std::printf("sections=%zu keys=%zu\n", ini.sections.size(), keys);
    return 0;
  }
  if (std::strcmp(argv[1], "boot") == 0) {
    vellomar::GameConfig config = vellomar::load_game_config(path);
    std::vector<vellomar::ProfileSlot> slots = vellomar::scan_save_slots(path);
    std::printf("width=%d slot=%llu name=%s\n", config.width,
                static_cast<unsigned long long>(config.save_slot),
                slots[config.save_slot - 1].license_name.c_str());
    return 0;
  }
  std::fprintf(stderr, "unknown mode: %s\n", argv[1]);
  return 2;
}
