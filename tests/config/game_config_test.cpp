/*
 * Tests loading and saving the game's config.ini. The cases cover what a missing, empty or broken
 * file gives, how each number is clamped or parsed, and how the save writes both the numeric keys
 * and a worded copy under GameSettings. They also cover how the save merges into an existing file,
 * keeping foreign sections and bytes, and how it reports system errors. Each case writes its file
 * into a fresh temporary folder.
 */
#include "config/game_config.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <functional>

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "config/ini_document.h"
#include "config/save_slots.h"
#include "support/test_support.h"
#if !defined(_WIN32)
#include "support/unprivileged.h"
#endif

namespace vellomar {
namespace {

using testing::read_text;
#if !defined(_WIN32)
using testing::run_without_privileges;
#endif
using testing::TempDir;
using testing::write_text;

// Puts CRLF after each line, the last one included, which is the line ending the save writes.
std::string crlf_lines(std::initializer_list<std::string> lines) {
  std::string text;
  for (const std::string& line : lines)
    text += line + "\r\n";
  return text;
}

// Each call gets its own temporary folder, so cases never see each other's files.
GameConfig config_from(const std::string& contents) {
  TempDir dir;
  write_text(dir / "config.ini", contents);
  return load_game_config(dir.path());
}

// The record of a file that exists but names no key.
GameConfig per_key_defaults() {
  // Every field is set explicitly. A missing file gives a different record, which the next test
  // builds by changing four of these fields.
  GameConfig expected;
  expected.controller_glyphs = "Auto";
  expected.car_switch = "Original";
  expected.trigger_preset = "Immersive";
  expected.save_slot = 1;
  expected.width = 1920;
  expected.height = 1080;
  expected.fsr_mode = 0;
  expected.fsr_sharpness = 50;
  expected.max_fps = 0;
  expected.anti_aliasing = 0;
  expected.anisotropic_filtering = 1;
  expected.shadow_resolution_scale = 1;
  expected.shadow_distance = 120;
  expected.fullscreen = false;
  expected.vsync = true;
  expected.decouple_simulation = true;
  expected.environment_map = true;
  expected.alpha_to_coverage = true;
  expected.coronas = true;
  expected.sun_corona = true;
  return expected;
}

TEST(LoadGameConfig, NoFileGivesTheNoFileRecordAndAnEmptyFileThePerKeyDefaults) {
  TempDir dir;
  // With no config.ini the loader returns the no-file record. It differs from the per-key defaults
  // in exactly four fields: fullscreen on, 16x anisotropic filtering, 2x shadow resolution and the
  // Fast car switch.
  GameConfig none = load_game_config(dir.path());
  EXPECT_TRUE(none.fullscreen);
  EXPECT_EQ(none.anisotropic_filtering, 16);
  EXPECT_EQ(none.shadow_resolution_scale, 2);
  EXPECT_EQ(none.car_switch, "Fast");
  GameConfig no_file = per_key_defaults();
  no_file.fullscreen = true;
  no_file.anisotropic_filtering = 16;
  no_file.shadow_resolution_scale = 2;
  no_file.car_switch = "Fast";
  EXPECT_EQ(none, no_file);
  // Loading must not create the file.
  EXPECT_FALSE(std::filesystem::exists(dir / "config.ini"));

  // A folder in config.ini's place is no file either.
  std::filesystem::create_directory(dir / "config.ini");
  EXPECT_EQ(load_game_config(dir.path()), no_file);

  EXPECT_EQ(config_from(""), per_key_defaults());
  // A value that is not UTF-8 takes its default as if the key were absent, so Width stays 1920.
  EXPECT_EQ(config_from("[Display]\nWidth=\xFF\xFE\n"), per_key_defaults());  // not UTF-8
}

TEST(LoadGameConfig, FollowsALinkToTheFile) {
#if defined(_WIN32)
  GTEST_SKIP() << "Wine cannot make symbolic links";
#endif
  TempDir dir;
  write_text(dir / "elsewhere.ini", "[Display]\nWidth=1280\n");
  // config.ini is only a link here; the width read back shows the loader reads through it instead
  // of treating the link as a missing file.
  std::filesystem::create_symlink(dir / "elsewhere.ini", dir / "config.ini");
  EXPECT_EQ(load_game_config(dir.path()).width, 1280);
}

TEST(LoadGameConfig, ClampsNumbersAndFallsBackOnUnreadableOnes) {
  struct Case {
    const char* file;
    int32_t GameConfig::*field;
    int32_t expected;
  };
  // Out-of-range numbers are pulled to the nearest bound (Width 100 becomes 640, 9000 becomes
  // 7680). Text that is not a whole number, 1280.0 included, falls back to the per-key default.
  // Section and key names match in any letter case.
  const Case cases[] = {
      {"[Display]\nWidth=100", &GameConfig::width, 640},
      {"[Display]\nWidth=9000", &GameConfig::width, 7680},
      {"[Display]\nWidth=1280.0", &GameConfig::width, 1920},
      {"[display]\nwidth=2560", &GameConfig::width, 2560},
      {"[Display]\nHeight=99999", &GameConfig::height, 4320},
      {"[Display]\nHeight=-5", &GameConfig::height, 360},
      {"[Graphics]\nFsrMode=-3", &GameConfig::fsr_mode, 0},
      {"[Graphics]\nFsrMode=6", &GameConfig::fsr_mode, 5},
      {"[Graphics]\nFsrSharpness=101", &GameConfig::fsr_sharpness, 100},
      {"[Graphics]\nFsrSharpness=-1", &GameConfig::fsr_sharpness, 0},
      {"[Graphics]\nMaxFPS=5000", &GameConfig::max_fps, 1000},
      {"[Graphics]\nMaxFPS=-60", &GameConfig::max_fps, 0},
      {"[Settings]\nAntiAliasing=9", &GameConfig::anti_aliasing, 8},
      {"[Settings]\nAntiAliasing=3", &GameConfig::anti_aliasing, 3},
      {"[Graphics]\nAnisotropicFiltering=0", &GameConfig::anisotropic_filtering, 1},
      {"[Graphics]\nAnisotropicFiltering=32", &GameConfig::anisotropic_filtering, 16},
      {"[Graphics]\nAnisotropicFiltering=x", &GameConfig::anisotropic_filtering, 1},
      {"[Graphics]\nShadowResolutionScale=3", &GameConfig::shadow_resolution_scale, 2},
      {"[Graphics]\nShadowResolutionScale=0", &GameConfig::shadow_resolution_scale, 1},
      // Keys in the wrong section do not count.
      {"[Graphics]\nWidth=1280", &GameConfig::width, 1920},
  };
  for (const Case& c : cases) {
    // A member pointer picks the field each case checks, so one loop covers every int32_t field.
    EXPECT_EQ(config_from(c.file).*c.field, c.expected) << c.file;
  }
}

TEST(LoadGameConfig, ReadsShadowDistanceAsAFloatRoundedAwayFromZeroAndSaturated) {
  struct Case {
    const char* value;
    int32_t expected;
  };
  // Halves round away from zero in both directions (250.5 gives 251, -0.5 gives -1). NaN gives 0,
  // and infinities and values past int32 saturate to its bounds. Text that is not a decimal form
  // leaves the default of 120.
  const Case cases[] = {
      {"250.5", 251},
      {"-0.5", -1},
      {"249.49", 249},
      {"1e3", 1000},
      {"2.5E+1", 25},
      {"+2.5", 3},
      {".5", 1},
      {"5.", 5},
      {"5000", 5000},
      {"-7", -7},
      {"nan", 0},
      {"-NaN", 0},
      {"inf", 2147483647},
      {"Infinity", 2147483647},
      {"-inf", INT32_MIN},
      {"1e50", 2147483647},  // beyond a float: infinity
      {"-1e50", INT32_MIN},
      {"1e-50", 0},
      {"2147483520", 2147483520},  // the largest float below 2^31
      {"2147483600", 2147483647},  // rounds to 2^31 as a float
      {"-2147483648", INT32_MIN},
      {"-3000000000", INT32_MIN},
      {"far", 120},
      {"", 120},
      {".", 120},
      {"1e", 120},
      {"0x10", 120},
      {"1,5", 120},
      {"nan(1)", 120},
      {"infin", 120},
      {"5 m", 120},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(config_from(std::string("[Graphics]\nShadowDistance=") + c.value).shadow_distance,
              c.expected)
        << c.value;
  }
  // The empty [Display] section after the key checks that nothing later in the file pulls the
  // distance back; 99999 is kept as read.
  EXPECT_EQ(config_from("[Graphics]\nShadowDistance=99999\n[Display]\n").shadow_distance, 99999)
      << "no clamp follows";
}

#if !defined(_WIN32)  // builds a locale with localedef and loads it through LOCPATH
// A windowing library or the user's environment may switch the C locale to one whose decimal
// point is a comma; the game's file keeps its point.
TEST(LoadGameConfig, ReadsShadowDistanceWhateverTheCLocaleSays) {
  // localedef writes the locale into the temporary folder and LOCPATH points the C library there,
  // so the test needs no installed locale.
  TempDir locales;
  testing::ProgramRun made = testing::run_program(
      "/bin/sh", {"-c", "localedef -i de_DE -f UTF-8 \"$0\"/de_DE.UTF-8", locales.path()});
  if (made.exit_code != 0) GTEST_SKIP() << "cannot build the de_DE locale: " << made.err;
  ::setenv("LOCPATH", locales.path().c_str(), 1);
  // The current numeric locale is copied into a string before it changes, because the returned
  // pointer may not survive the next setlocale call.
  std::string previous = std::setlocale(LC_NUMERIC, nullptr);
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) {
    ::unsetenv("LOCPATH");
    GTEST_SKIP() << "the de_DE locale does not load";
  }
  // Both reads run under the comma locale: the point form must still parse to 251, and the comma
  // form must be rejected as it is in any locale.
  int32_t with_point = config_from("[Graphics]\nShadowDistance=250.5\n").shadow_distance;
  int32_t with_comma = config_from("[Graphics]\nShadowDistance=250,5\n").shadow_distance;
  // Restored right after the reads, so the rest of the test binary runs in the previous locale.
  std::setlocale(LC_NUMERIC, previous.c_str());
  ::unsetenv("LOCPATH");
  EXPECT_EQ(with_point, 251);
  EXPECT_EQ(with_comma, 120);
}
#endif

TEST(LoadGameConfig, TakesTheSaveSlotFromProfileEvenWhenUnreadable) {
  struct Case {
    const char* file;
    uint64_t expected;
  };
  // A SaveSlot key under Profile decides even when it is unreadable, which gives slot 1;
  // GameSettings' SaveSlot counts only when Profile has no such key. Valid slots are 1 to 8, and a
  // plus sign and leading zeros are accepted. Zero, 9, a fraction or a number beyond 64 bits gives
  // 1.
  const Case cases[] = {
      {"[Profile]\nSaveSlot=abc\n[GameSettings]\nSaveSlot=4", 1},
      {"[GameSettings]\nSaveSlot=4\n[Profile]\nSaveSlot=", 1},
      {"[GameSettings]\nSaveSlot=4\n[Profile]\nLicenseName=Kim", 4},
      {"[Profile]\nSaveSlot=6\n[GameSettings]\nSaveSlot=4", 6},
      {"[profile]\nsaveslot=+3", 3},
      {"[Profile]\nSaveSlot=8", 8},
      {"[Profile]\nSaveSlot=9", 1},
      {"[Profile]\nSaveSlot=0", 1},
      {"[Profile]\nSaveSlot=-3", 1},
      {"[Profile]\nSaveSlot=+", 1},
      {"[Profile]\nSaveSlot=2.0", 1},
      {"[Profile]\nSaveSlot=18446744073709551619", 1},
      {"[Profile]\nSaveSlot=007", 7},
      {"[Display]\nWidth=1280", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(config_from(c.file).save_slot, c.expected) << c.file;
  }
}

TEST(LoadGameConfig, ReadsFlagsAsAnyNonZeroNumberAndTextsAsStored) {
  struct Case {
    const char* file;
    bool GameConfig::*field;
    bool expected;
  };
  // Any non-zero whole number, negative included, turns a flag on. A word is unreadable and leaves
  // the per-key default, which is why "yes" gives off for Fullscreen and "true" gives on for
  // DecoupleSimulation.
  const Case cases[] = {
      {"[Display]\nVSync=2", &GameConfig::vsync, true},
      {"[Display]\nVSync=0", &GameConfig::vsync, false},
      {"[Display]\nFullscreen=-1", &GameConfig::fullscreen, true},
      {"[Display]\nFullscreen=yes", &GameConfig::fullscreen, false},
      {"[Display]\nDecoupleSimulation=true", &GameConfig::decouple_simulation, true},
      {"[Display]\nDecoupleSimulation=0", &GameConfig::decouple_simulation, false},
      {"[Settings]\nEnvironmentMap=0", &GameConfig::environment_map, false},
      {"[Settings]\nAlphaToCoverage=0", &GameConfig::alpha_to_coverage, false},
      {"[Settings]\nCoronas=0", &GameConfig::coronas, false},
      {"[Settings]\nSunCorona=0", &GameConfig::sun_corona, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(config_from(c.file).*c.field, c.expected) << c.file;
  }

  // Texts are taken as stored: empty, lower-case or unknown values are not checked against the
  // known choices.
  GameConfig texts = config_from(
      "[GameSettings]\nControllerGlyphs=\nCarSwitch=fast\n[AdaptiveTriggers]\nPreset=Wobbly\n");
  EXPECT_EQ(texts.controller_glyphs, "");
  EXPECT_EQ(texts.car_switch, "fast");
  EXPECT_EQ(texts.trigger_preset, "Wobbly");
}

TEST(SaveGameConfig, WritesTheNoFileRecordAsTheGameExpectsIt) {
  TempDir dir;
  // Slot folders 1 and 3 hold slot.ini files, so the scan finds two named slots, and the Profile
  // names for slots 2 and 4 to 8 are written empty.
  write_text(slot_folder(dir.path(), 1) / "slot.ini", "[Slot]\r\nId=1\r\nLicenseName=Ada\r\n");
  write_text(slot_folder(dir.path(), 3) / "slot.ini", "[Slot]\r\nId=3\r\nLicenseName=Kim Lee\r\n");
  // GameConfig{} is the no-file record: hence Fullscreen=1, AnisotropicFiltering=16,
  // ShadowResolutionScale=2 and CarSwitch=Fast below.
  ASSERT_TRUE(save_game_config(dir.path(), GameConfig{}, scan_save_slots(dir.path())));
  // Many settings appear twice: as numbers in Display, Settings and Graphics, and as words under
  // GameSettings, such as AntiAliasing 0 written as Console2x and MaxFPS 0 as Uncapped. Sections
  // come in a fixed order, and LicenseName is slot 1's name.
  EXPECT_EQ(read_text(dir / "config.ini"), crlf_lines({"[Display]",
                                                       "Width=1920",
                                                       "Height=1080",
                                                       "Fullscreen=1",
                                                       "VSync=1",
                                                       "DecoupleSimulation=1",
                                                       "[Settings]",
                                                       "AntiAliasing=0",
                                                       "AlphaToCoverage=1",
                                                       "EnvironmentMap=1",
                                                       "Coronas=1",
                                                       "SunCorona=1",
                                                       "[Graphics]",
                                                       "AnisotropicFiltering=16",
                                                       "ShadowResolutionScale=2",
                                                       "ShadowDistance=120",
                                                       "FsrMode=0",
                                                       "FsrSharpness=50",
                                                       "MaxFPS=0",
                                                       "[GameSettings]",
                                                       "CarSwitch=Fast",
                                                       "ControllerGlyphs=Auto",
                                                       "FsrMode=Off",
                                                       "FsrSharpness=50",
                                                       "VSync=On",
                                                       "MaxFPS=Uncapped",
                                                       "Fullscreen=Fullscreen",
                                                       "DecoupleSimulation=On",
                                                       "AntiAliasing=Console2x",
                                                       "AnisotropicFiltering=16x",
                                                       "ShadowResolutionScale=2x",
                                                       "SaveSlot=1",
                                                       "[AdaptiveTriggers]",
                                                       "Enabled=1",
                                                       "Preset=Immersive",
                                                       "[Profile]",
                                                       "SaveSlot=1",
                                                       "LicenseName=Ada",
                                                       "Slot1Name=Ada",
                                                       "Slot2Name=",
                                                       "Slot3Name=Kim Lee",
                                                       "Slot4Name=",
                                                       "Slot5Name=",
                                                       "Slot6Name=",
                                                       "Slot7Name=",
                                                       "Slot8Name="}));
}

TEST(SaveGameConfig, WritesTheReadableCopyInTheGamesWords) {
  struct Case {
    const char* name;
    std::function<void(GameConfig&)> change;
    std::vector<std::pair<std::string, std::string>> expected;  // section/key, value
  };
  // In the worded copy, sharpness 55 becomes 50 and 9 becomes 0, while 100 stays. Anti-aliasing 3
  // becomes Console2x like 0, and 1 becomes Off. An upscaler mode of 7 becomes Off like 0.
  const Case cases[] = {
      {"sharpness 55",
       [](GameConfig& c) { c.fsr_sharpness = 55; },
       {{"Graphics/FsrSharpness", "55"}, {"GameSettings/FsrSharpness", "50"}}},
      {"sharpness 100",
       [](GameConfig& c) { c.fsr_sharpness = 100; },
       {{"Graphics/FsrSharpness", "100"}, {"GameSettings/FsrSharpness", "100"}}},
      {"sharpness 9",
       [](GameConfig& c) { c.fsr_sharpness = 9; },
       {{"Graphics/FsrSharpness", "9"}, {"GameSettings/FsrSharpness", "0"}}},
      {"anti-aliasing 3",
       [](GameConfig& c) { c.anti_aliasing = 3; },
       {{"Settings/AntiAliasing", "3"}, {"GameSettings/AntiAliasing", "Console2x"}}},
      {"anti-aliasing 1",
       [](GameConfig& c) { c.anti_aliasing = 1; },
       {{"GameSettings/AntiAliasing", "Off"}}},
      {"anti-aliasing 2",
       [](GameConfig& c) { c.anti_aliasing = 2; },
       {{"GameSettings/AntiAliasing", "2x"}}},
      {"anti-aliasing 4",
       [](GameConfig& c) { c.anti_aliasing = 4; },
       {{"GameSettings/AntiAliasing", "4x"}}},
      {"anti-aliasing 8",
       [](GameConfig& c) { c.anti_aliasing = 8; },
       {{"GameSettings/AntiAliasing", "8x"}}},
      {"upscaler 1",
       [](GameConfig& c) { c.fsr_mode = 1; },
       {{"Graphics/FsrMode", "1"}, {"GameSettings/FsrMode", "NativeAA"}}},
      {"upscaler 2", [](GameConfig& c) { c.fsr_mode = 2; }, {{"GameSettings/FsrMode", "Quality"}}},
      {"upscaler 3", [](GameConfig& c) { c.fsr_mode = 3; }, {{"GameSettings/FsrMode", "Balanced"}}},
      {"upscaler 4",
       [](GameConfig& c) { c.fsr_mode = 4; },
       {{"GameSettings/FsrMode", "Performance"}}},
      {"upscaler 5",
       [](GameConfig& c) { c.fsr_mode = 5; },
       {{"GameSettings/FsrMode", "UltraPerformance"}}},
      {"upscaler 7", [](GameConfig& c) { c.fsr_mode = 7; }, {{"GameSettings/FsrMode", "Off"}}},
      {"frame limit",
       [](GameConfig& c) { c.max_fps = 144; },
       {{"Graphics/MaxFPS", "144"}, {"GameSettings/MaxFPS", "144"}}},
      {"windowed, no vsync, coupled",
       [](GameConfig& c) {
         c.fullscreen = false;
         c.vsync = false;
         c.decouple_simulation = false;
       },
       {{"Display/Fullscreen", "0"},
        {"Display/VSync", "0"},
        {"Display/DecoupleSimulation", "0"},
        {"GameSettings/Fullscreen", "Windowed"},
        {"GameSettings/VSync", "Off"},
        {"GameSettings/DecoupleSimulation", "Off"}}},
      {"negative shadow distance",
       [](GameConfig& c) { c.shadow_distance = -1; },
       {{"Graphics/ShadowDistance", "-1"}}},
      {"preset OFF",
       [](GameConfig& c) { c.trigger_preset = "OFF"; },
       {{"AdaptiveTriggers/Enabled", "0"}, {"AdaptiveTriggers/Preset", "OFF"}}},
      {"preset off",
       [](GameConfig& c) { c.trigger_preset = "off"; },
       {{"AdaptiveTriggers/Enabled", "0"}}},
      {"preset Offline",
       [](GameConfig& c) { c.trigger_preset = "Offline"; },
       {{"AdaptiveTriggers/Enabled", "1"}}},
      {"empty glyphs",
       [](GameConfig& c) { c.controller_glyphs = ""; },
       {{"GameSettings/ControllerGlyphs", ""}}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    // Each case starts from GameConfig{} and changes only its own fields. The trigger cases show
    // that Enabled turns 0 for the word off in any letter case, but not for a longer word such as
    // Offline.
    GameConfig config;
    c.change(config);
    ASSERT_TRUE(save_game_config(dir.path(), config, {})) << c.name;
    // The file is read back as INI, so only the listed keys are checked, not the order of the
    // whole text.
    IniDocument written = IniDocument::load(dir / "config.ini");
    for (const auto& [where, value] : c.expected) {
      // Each expected key is written as section/key and split at the first slash.
      size_t slash = where.find('/');
      EXPECT_EQ(written.get(where.substr(0, slash), where.substr(slash + 1)), value)
          << c.name << ": " << where;
    }
  }
}

TEST(SaveGameConfig, StoresTheActiveSlotsNameAndOneNamePerListedSlot) {
  std::vector<ProfileSlot> slots;
  for (uint64_t n = 1; n <= 3; ++n)
    slots.push_back(ProfileSlot{.license_name = "Driver " + std::to_string(n), .number = n});
  struct Case {
    uint64_t save_slot;
    std::string license_name;
  };
  // LicenseName follows the active slot's name. Slot 0 falls back to the first listed slot's name,
  // and slot 4, which is not listed, gives an empty name. SaveSlot is written as given, 0 and 4
  // included, and only listed slots get a Slot{n}Name key.
  const Case cases[] = {{2, "Driver 2"}, {0, "Driver 1"}, {3, "Driver 3"}, {4, ""}};
  for (const Case& c : cases) {
    TempDir dir;
    GameConfig config;
    config.save_slot = c.save_slot;
    ASSERT_TRUE(save_game_config(dir.path(), config, slots));
    IniDocument written = IniDocument::load(dir / "config.ini");
    EXPECT_EQ(written.get("Profile", "LicenseName"), c.license_name) << c.save_slot;
    EXPECT_EQ(written.get("Profile", "SaveSlot"), std::to_string(c.save_slot));
    EXPECT_EQ(written.get("GameSettings", "SaveSlot"), std::to_string(c.save_slot));
    EXPECT_EQ(written.get("Profile", "Slot3Name"), "Driver 3");
    EXPECT_EQ(written.get("Profile", "Slot4Name"), std::nullopt);
  }
}

TEST(SaveGameConfig, MergesIntoTheFileKeepingOtherSectionsAndKeysInPlace) {
  TempDir dir;
  write_text(dir / "config.ini",
             "; written by the game\n"
             "[Audio]\n"
             "Volume=80\n"
             "\n"
             "[Display]\n"
             "width=1024\n"
             "Monitor=2\n"
             "[Profile]\n"
             "Slot5Name=Left alone\n");
  // The record comes from the file itself, so every saved value except the width is what the load
  // produced.
  GameConfig config = load_game_config(dir.path());
  config.width = 1280;
  ASSERT_TRUE(save_game_config(dir.path(), config, {}));
  // The file's leading comment and blank line are gone. The file's lower-case key width keeps its
  // spelling with the new value, Monitor stays, and every line ends in CRLF.
  std::string text = read_text(dir / "config.ini");
  // The two sections the file had keep their places; the launcher's new keys follow the
  // file's own keys inside them; the new sections come after.
  EXPECT_EQ(text, crlf_lines({"[Audio]",
                              "Volume=80",
                              "[Display]",
                              "width=1280",
                              "Monitor=2",
                              "Height=1080",
                              "Fullscreen=0",
                              "VSync=1",
                              "DecoupleSimulation=1",
                              "[Profile]",
                              "Slot5Name=Left alone",
                              "SaveSlot=1",
                              "LicenseName=",
                              "[Settings]",
                              "AntiAliasing=0",
                              "AlphaToCoverage=1",
                              "EnvironmentMap=1",
                              "Coronas=1",
                              "SunCorona=1",
                              "[Graphics]",
                              "AnisotropicFiltering=1",
                              "ShadowResolutionScale=1",
                              "ShadowDistance=120",
                              "FsrMode=0",
                              "FsrSharpness=50",
                              "MaxFPS=0",
                              "[GameSettings]",
                              "CarSwitch=Original",
                              "ControllerGlyphs=Auto",
                              "FsrMode=Off",
                              "FsrSharpness=50",
                              "VSync=On",
                              "MaxFPS=Uncapped",
                              "Fullscreen=Windowed",
                              "DecoupleSimulation=On",
                              "AntiAliasing=Console2x",
                              "AnisotropicFiltering=1x",
                              "ShadowResolutionScale=1x",
                              "SaveSlot=1",
                              "[AdaptiveTriggers]",
                              "Enabled=1",
                              "Preset=Immersive"}));
}

TEST(SaveGameConfig, KeepsTheGamesOwnKeysOfAFileThatIsNotUtf8) {
  // Latin-1 bytes in a comment and a value: the merge keeps every key the launcher does not
  // own, byte for byte.
  TempDir dir;
  write_text(dir / "config.ini",
             "; r\xE9glages du jeu\n"
             "[Audio]\n"
             "Device=Haut-parleurs (R\xE9"
             "altek)\n"
             "Volume=80\n"
             "[Display]\n"
             "Width=2560\n");
  GameConfig config = load_game_config(dir.path());
  GameConfig expected = per_key_defaults();
  expected.width = 2560;
  // The stray bytes lie outside every key the launcher reads, so the load gives the per-key
  // defaults with only the width changed.
  EXPECT_EQ(config, expected);
  config.height = 720;
  ASSERT_TRUE(save_game_config(dir.path(), config, {}));
  std::string text = read_text(dir / "config.ini");
  const std::string kept = crlf_lines({"[Audio]",
                                       "Device=Haut-parleurs (R\xE9"
                                       "altek)",
                                       "Volume=80", "[Display]", "Width=2560", "Height=720"});
  // Only the start of the text is compared: the file's own lines must come first, byte for byte,
  // with Height added to Display, and the launcher's other sections follow.
  EXPECT_EQ(text.substr(0, kept.size()), kept) << text;
  EXPECT_NE(text.find("[Profile]\r\nSaveSlot=1\r\n"), std::string::npos) << text;
}

// One byte that is not UTF-8 anywhere in the file must not cost the player a setting: the load
// and the merge read the same lines, and only a value the launcher reads that is not UTF-8
// takes its default.
TEST(SaveGameConfig, AByteThatIsNotUtf8CostsOnlyTheValueHoldingIt) {
  TempDir dir;
  write_text(dir / "config.ini",
             crlf_lines({"; r\xE9glages", "[Display]", "Width=1280", "Height=720", "[GameSettings]",
                         "ControllerGlyphs=Manette \xE9tendue", "[Profile]", "SaveSlot=2",
                         "Slot2Name=Kim", "[Extra]", "Note=caf\xE9"}));
  GameConfig config = load_game_config(dir.path());
  EXPECT_EQ(config.width, 1280);
  EXPECT_EQ(config.height, 720);
  EXPECT_EQ(config.save_slot, 2u);
  // ControllerGlyphs holds a byte that is not UTF-8, so it alone takes the default Auto, while the
  // other values from the same file load.
  EXPECT_EQ(config.controller_glyphs, "Auto");
  std::vector<ProfileSlot> slots = scan_save_slots(dir.path());
  EXPECT_EQ(slots[1].license_name, "Kim");

  ASSERT_TRUE(save_game_config(dir.path(), config, slots));
  std::string text = read_text(dir / "config.ini");
  IniDocument written = IniDocument::parse(text);
  EXPECT_EQ(written.get("Display", "Width"), "1280");
  EXPECT_EQ(written.get("Display", "Height"), "720");
  EXPECT_EQ(written.get("Profile", "SaveSlot"), "2");
  EXPECT_EQ(written.get("Profile", "Slot2Name"), "Kim");
  // The save writes Auto back in place of the unreadable value, while the Extra section with its
  // stray byte is kept unchanged.
  EXPECT_EQ(written.get("GameSettings", "ControllerGlyphs"), "Auto");
  EXPECT_NE(text.find("\r\n[Extra]\r\nNote=caf\xE9\r\n"), std::string::npos) << text;
}

// A byte-order mark, as older Windows editors put before the first line, hides no header.
TEST(SaveGameConfig, KeepsAByteOrderMarkInFrontOfTheFirstSection) {
  TempDir dir;
  write_text(dir / "config.ini", "\xEF\xBB\xBF" + crlf_lines({"[Display]", "Width=1280"}));
  GameConfig config = load_game_config(dir.path());
  EXPECT_EQ(config.width, 1280);
  ASSERT_TRUE(save_game_config(dir.path(), config, {}));
  std::string text = read_text(dir / "config.ini");
  // The 26 bytes are the three mark bytes plus "[Display]\r\nWidth=1280\r\n". Searching from byte
  // 4 on checks that no second Display section was added after the mark.
  EXPECT_EQ(text.substr(0, 26), "\xEF\xBB\xBF[Display]\r\nWidth=1280\r\n") << text;
  EXPECT_EQ(text.find("[Display]", 4), std::string::npos) << text;
}

#if !defined(_WIN32)  // a file only root may read, checked as another user
TEST(SaveGameConfig, LeavesAFileItCannotReadAlone) {
  TempDir dir;
  write_text(dir / "config.ini", "[Audio]\nVolume=80\n");
  // Anyone may enter the folder and write the file, but nobody except root may read it.
  ::chmod(dir.path().c_str(), 0777);
  ::chmod((dir / "config.ini").c_str(), 0222);
  // The save runs as an unprivileged user, and its error text comes back as the outcome string.
  std::string outcome = run_without_privileges([&] {
    Result<void> saved = save_game_config(dir.path(), GameConfig{}, {});
    return saved ? std::string("saved") : saved.error();
  });
  ::chmod((dir / "config.ini").c_str(), 0600);
  EXPECT_EQ(outcome, "Permission denied (os error 13)");
  // A save that cannot read the file does not write it, so the game's Audio keys survive.
  EXPECT_EQ(read_text(dir / "config.ini"), "[Audio]\nVolume=80\n");
}
#endif

TEST(SaveGameConfig, WhatIsSavedReadsBackTheSame) {
  TempDir dir;
  GameConfig config;
  config.controller_glyphs = "PlayStation";
  config.car_switch = "Original";
  config.trigger_preset = "Light";
  config.save_slot = 5;
  config.width = 2560;
  config.height = 1440;
  config.fsr_mode = 3;
  config.fsr_sharpness = 73;
  config.max_fps = 240;
  config.anti_aliasing = 4;
  config.anisotropic_filtering = 8;
  config.shadow_resolution_scale = 1;
  config.shadow_distance = -40;
  config.fullscreen = false;
  config.vsync = false;
  config.decouple_simulation = false;
  config.environment_map = false;
  config.alpha_to_coverage = false;
  config.coronas = false;
  config.sun_corona = false;
  // Every field differs from GameConfig{}, including a negative shadow distance and every flag
  // off, so a field lost on the way out or back in breaks the equality.
  ASSERT_TRUE(save_game_config(dir.path(), config, scan_save_slots(dir.path())));
  EXPECT_EQ(load_game_config(dir.path()), config);
}

TEST(SaveGameConfig, ReportsTheSystemsErrorAndLeavesAReadOnlyFileAlone) {
  TempDir dir;
  write_text(dir / "config.ini", "[Display]\nWidth=800\n");
  // A read-only file makes the save fail with the system's access-denied text, and its contents
  // stay as they were.
  std::filesystem::permissions(dir / "config.ini", std::filesystem::perms(0444));
  Result<void> read_only = save_game_config(dir.path(), GameConfig{}, {});
  ASSERT_FALSE(read_only);
  EXPECT_EQ(read_only.error(), testing::access_denied_text());
  EXPECT_EQ(read_text(dir / "config.ini"), "[Display]\nWidth=800\n");

  // A missing folder, and a folder standing where config.ini should be, each fail with the
  // system's own error text.
  Result<void> no_folder = save_game_config(dir / "missing", GameConfig{}, {});
  ASSERT_FALSE(no_folder);
  EXPECT_EQ(no_folder.error(), testing::folder_missing_text());

  std::filesystem::create_directories(dir / "odd" / "config.ini");
  Result<void> folder = save_game_config(dir / "odd", GameConfig{}, {});
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error(), testing::is_a_directory_text());
}

}  // namespace
}  // namespace vellomar
