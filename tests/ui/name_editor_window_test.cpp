// The licence-name editor's window drawn in headless frames: the text field typed into and
// pasted into, and the on-screen keys clicked by their captions.

#include <gtest/gtest.h>

#include "app_fixture.h"
#include "page_window.h"

namespace vellomar {
namespace {

using testing::AppFixture;
using testing::FoundText;
using testing::PageWindow;
using testing::read_text;
using testing::rgb;
using testing::ScreenProbe;
using testing::write_text;

std::string slot_ini(uint64_t number, const std::string& name) {
  return "[Slot]\r\nId=" + std::to_string(number) + "\r\nLicenseName=" + name + "\r\n";
}

struct NameEditorWindow : ::testing::Test {
  AppFixture fixture;
  PageWindow window;
  LauncherApp app = [this] {
    write_text(fixture.game / "Memcard/Slot3/slot.ini", slot_ini(3, "Kim Lee"));
    return fixture.create();
  }();

  void SetUp() override {
    app.busy = false;
    app.open_name_editor(3);
    window.frame(app);
    window.frame(app);
  }
  // The caption of an on-screen key (14 pt, below the text field).
  FoundText key(std::string_view caption) {
    ScreenProbe probe = window.probe();
    FoundText hint = probe.only("Type with PC keyboard or navigate with D-Pad/Stick + A/Cross:");
    std::vector<FoundText> keys;
    for (const FoundText& found : probe.find(caption))
      if (found.font->FontSize == 14 && found.min.y > hint.max.y + 30) keys.push_back(found);
    EXPECT_EQ(keys.size(), 1u) << caption;
    return keys.empty() ? FoundText{} : keys.front();
  }
  void click_key(std::string_view caption) { window.click_at(app, key(caption).centre()); }
  void click_field() {
    FoundText hint =
        window.probe().only("Type with PC keyboard or navigate with D-Pad/Stick + A/Cross:");
    // The field is the first thing below the hint.
    window.click_at(app, {hint.min.x + 100, hint.max.y + 22});
  }
};

TEST_F(NameEditorWindow, ShowsTheTitleTheNameAndFiveRowsOfKeys) {
  ScreenProbe probe = window.probe();
  probe.only("EDIT LICENSE NAME (SLOT 3)");
  // The page goes on being drawn beside the dialog; its lines are read within the dialog.
  const ImGuiWindow* dialog = ImGui::FindWindowByName("EDIT LICENSE NAME (SLOT 3)");
  ASSERT_NE(dialog, nullptr);
  FoundText hint = probe.only("Type with PC keyboard or navigate with D-Pad/Stick + A/Cross:");
  FoundText name = probe.only("Kim Lee");
  EXPECT_EQ(name.font->FontSize, 20);
  EXPECT_GT(name.min.y, hint.max.y);
  const char* rows[] = {"1 2 3 4 5 6 7 8 9 0", "Q W E R T Y U I O P", "A S D F G H J K L -",
                        "Z X C V B N M _ SPACE DEL", "SHIFT CLEAR CANCEL SAVE"};
  float above = name.max.y;
  for (const char* row : rows) {
    FoundText first = key(std::string_view(row).substr(0, std::string_view(row).find(' ')));
    EXPECT_EQ(probe.line_between(first.min.y - 8, first.max.y + 8, dialog->Pos.x,
                                 dialog->Pos.x + dialog->Size.x),
              row);
    EXPECT_GT(first.min.y, above) << row;
    EXPECT_EQ(first.font->FontSize, 14) << row;
    above = first.max.y;
  }
  // The highlighted key (row 1, column 0) is orange with a black caption; SAVE is green.
  EXPECT_EQ(key("Q").colour, rgb(0x000000));
  EXPECT_EQ(probe.fill_at(key("Q").centre()), rgb(0xff8a1c));
  EXPECT_EQ(key("W").colour, rgb(0xffffff));
  EXPECT_EQ(probe.fill_at(key("W").centre()), rgb(0x161b26));
  EXPECT_EQ(probe.fill_at(key("SAVE").centre()), rgb(0x1e5f41));
  // Smallest key sizes.
  struct Size {
    const char* caption;
    float width;
  };
  for (Size key : {Size{"W", 44}, Size{"SPACE", 68}, Size{"DEL", 68}, Size{"CLEAR", 116}}) {
    ScreenProbe now = window.probe();
    FoundText caption = this->key(key.caption);
    ImVec2 at = caption.centre();
    // Walk out from the caption to the edges of its key's fill in quarter pixels; the solid
    // part of an anti-aliased fill stops half a pixel short of each edge.
    ImU32 fill = *now.fill_at(at);
    auto reach = [&](float dx, float dy) {
      float d = 0;
      while (now.fill_at({at.x + dx * (d + 0.25f), at.y + dy * (d + 0.25f)}) == fill)
        d += 0.25f;
      return d;
    };
    EXPECT_NEAR(reach(-1, 0) + reach(1, 0) + 1, key.width, 0.5) << key.caption;
    EXPECT_NEAR(reach(0, -1) + reach(0, 1) + 1, 36, 0.5) << key.caption;
  }
}

TEST_F(NameEditorWindow, ClickedKeysTypeAndShiftTurnsTheLettersSmall) {
  click_key("SHIFT");
  EXPECT_FALSE(app.name_editor.shift);
  EXPECT_EQ(app.name_editor.row, 4u);
  EXPECT_EQ(app.name_editor.column, 0u);
  ScreenProbe probe = window.probe();
  EXPECT_TRUE(probe.find("Q").empty());
  key("q");
  key("-");
  click_key("j");
  click_key("r");
  click_key("7");
  EXPECT_EQ(app.name_editor.buffer, "Kim Leejr7");
  EXPECT_EQ(app.name_editor.row, 0u);
  EXPECT_EQ(app.name_editor.column, 6u);
  // The clicked key is now the highlighted one.
  EXPECT_EQ(key("7").colour, rgb(0x000000));
  click_key("DEL");
  click_key("SPACE");
  EXPECT_EQ(app.name_editor.buffer, "Kim Leejr ");
  window.probe().only("Kim Leejr");

  app.name_editor.buffer = "Caf\u00e9";
  window.frame(app);
  click_key("DEL");
  EXPECT_EQ(app.name_editor.buffer, "Caf");
  EXPECT_EQ(read_text(fixture.game / "Memcard/Slot3/slot.ini"), slot_ini(3, "Kim Lee"));
}

TEST_F(NameEditorWindow, ClearThenSaveResetsTheNameAndClosesTheWindow) {
  click_key("CLEAR");
  EXPECT_EQ(app.name_editor.buffer, "");
  click_key("SAVE");
  EXPECT_FALSE(app.name_editor.open);
  EXPECT_EQ(app.status, "Slot 3 license name reset to default");
  EXPECT_EQ(read_text(fixture.game / "Memcard/Slot3/slot.ini"), slot_ini(3, ""));
  EXPECT_EQ(app.slots[2].license_name, "");
  ScreenProbe probe = window.probe();
  EXPECT_TRUE(probe.find("EDIT LICENSE NAME (SLOT 3)").empty());
  EXPECT_EQ(probe.only("Slot 3 license name reset to default").colour, rgb(0x94d2bd));
}

TEST_F(NameEditorWindow, CancelClosesWithoutTouchingAnything) {
  click_key("CLEAR");
  click_key("CANCEL");
  EXPECT_FALSE(app.name_editor.open);
  EXPECT_EQ(app.slots[2].license_name, "Kim Lee");
  EXPECT_EQ(read_text(fixture.game / "Memcard/Slot3/slot.ini"), slot_ini(3, "Kim Lee"));
  EXPECT_FALSE(std::filesystem::exists(fixture.game / "config.ini"));
  EXPECT_TRUE(window.probe().find("EDIT LICENSE NAME (SLOT 3)").empty());
}

TEST_F(NameEditorWindow, TheTextFieldKeepsUpTo24PrintableCharactersAsTypedAndSavingCleansThem) {
  click_field();
  window.press_key(app, ImGuiKey_End);
  // A space typed in a frame of its own stays for the word that follows it.
  window.type(app, " ");
  EXPECT_EQ(app.name_editor.buffer, "Kim Lee ");
  window.type(app, "\u00e9X");  // the accented letter never gets in
  EXPECT_EQ(app.name_editor.buffer, "Kim Lee X");
  window.probe().only("Kim Lee X");
  window.type(app, std::string(30, 'z'));
  EXPECT_EQ(app.name_editor.buffer, "Kim Lee X" + std::string(15, 'z'));
  window.press_key(app, ImGuiKey_Backspace);
  EXPECT_EQ(app.name_editor.buffer, "Kim Lee X" + std::string(14, 'z'));

  // A paste takes what fits.
  window.press_key(app, ImGuiKey_A, true);
  window.clipboard = std::string(30, 'y');
  window.press_key(app, ImGuiKey_V, true);
  EXPECT_EQ(app.name_editor.buffer, std::string(24, 'y'));
  window.press_key(app, ImGuiKey_Backspace);
  window.press_key(app, ImGuiKey_Backspace);
  window.clipboard = "ABCDEF";
  window.press_key(app, ImGuiKey_V, true);
  EXPECT_EQ(app.name_editor.buffer, std::string(22, 'y') + "AB");

  // Pasted over the whole text.
  window.press_key(app, ImGuiKey_A, true);
  window.clipboard = "Andr\u00e9 Ng";
  window.press_key(app, ImGuiKey_V, true);
  EXPECT_EQ(app.name_editor.buffer, "Andr Ng");
  window.probe().only("Andr Ng");

  // An on-screen key while the field is being typed in shows in the field too.
  click_key("SPACE");
  click_key("Q");
  EXPECT_EQ(app.name_editor.buffer, "Andr Ng Q");
  window.probe().only("Andr Ng Q");

  // Spaces typed at either end are kept while editing and gone once saved.
  click_field();
  window.press_key(app, ImGuiKey_Home);
  window.type(app, " ");
  window.press_key(app, ImGuiKey_End);
  window.type(app, "  ");
  EXPECT_EQ(app.name_editor.buffer, " Andr Ng Q  ");
  click_key("SAVE");
  EXPECT_EQ(read_text(fixture.game / "Memcard/Slot3/slot.ini"), slot_ini(3, "Andr Ng Q"));
  EXPECT_EQ(app.status, "Slot 3 license name set to 'Andr Ng Q'");
}

TEST_F(NameEditorWindow, ThePhysicalKeyboardTypesAfterTheOnScreenKeysWhateverTheCaretWasBefore) {
  struct Case {
    const char* name;
    ImGuiKey caret;  // where the caret was left in the field before the mouse went to the keys
    std::vector<const char*> keys;
    const char* typed;
    const char* expected;
  };
  const Case cases[] = {
      {"the field as it opened", ImGuiKey_COUNT, {"Q"}, "X", "Kim LeeQX"},
      {"caret at the start", ImGuiKey_Home, {"Q"}, "X", "Kim LeeQX"},
      {"caret at the end", ImGuiKey_End, {"Q", "W"}, "XY", "Kim LeeQWXY"},
      {"a key that removes", ImGuiKey_Home, {"DEL", "DEL", "Z"}, "a", "Kim LZa"},
      {"shift turned off", ImGuiKey_Home, {"SHIFT", "q"}, "X", "Kim LeeqX"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app.open_name_editor(3);
    window.settle(app);
    if (c.caret != ImGuiKey_COUNT) {
      click_field();
      window.press_key(app, c.caret);
    }
    for (const char* caption : c.keys)
      click_key(caption);
    // The field takes the keyboard back in the frame after the one that follows the click:
    // typing starts later than that, once the hand is back from the mouse.
    window.frame(app);
    window.type(app, c.typed);
    EXPECT_EQ(app.name_editor.buffer, c.expected);
    window.probe().only(c.expected);
    app.name_editor.open = false;
    window.settle(app);
  }
}

TEST_F(NameEditorWindow, SlotOneSavesIntoTheMemcardFolderItself) {
  app.open_name_editor(1);
  window.frame(app);
  window.frame(app);
  window.probe().only("EDIT LICENSE NAME (SLOT 1)");
  click_key("A");
  click_key("SAVE");
  EXPECT_EQ(read_text(fixture.game / "Memcard/slot.ini"), slot_ini(1, "A"));
  EXPECT_EQ(app.status, "Slot 1 license name set to 'A'");
}

}  // namespace
}  // namespace vellomar
