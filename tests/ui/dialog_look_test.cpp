// How the dialog windows look in headless frames: the shadow under them, read from the draw
// data as the graphics card would blend it, and the licence-name field's fill.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "app_fixture.h"
#include "page_window.h"

namespace vellomar {
namespace {

using testing::AppFixture;
using testing::FoundText;
using testing::PageWindow;
using testing::rgb;
using testing::write_text;

constexpr const char* kEditorTitle = "EDIT LICENSE NAME (SLOT 1)";
constexpr const char* kDeleteTitle = "CONFIRM DELETE SAVE";

std::vector<const ImDrawList*> drawn_lists() {
  const ImDrawData* data = ImGui::GetDrawData();
  return {data->CmdLists, data->CmdLists + data->CmdListsCount};
}

int index_of(const std::vector<const ImDrawList*>& lists, const char* window_name) {
  const ImGuiWindow* window = ImGui::FindWindowByName(window_name);
  if (window == nullptr) return -1;
  for (size_t i = 0; i < lists.size(); ++i)
    if (lists[i] == window->DrawList) return static_cast<int>(i);
  return -1;
}

// Whether the list draws something, and nothing but translucent black.
bool only_translucent_black(const ImDrawList& list) {
  if (list.VtxBuffer.empty()) return false;
  for (const ImDrawVert& vertex : list.VtxBuffer) {
    const ImU32 alpha = (vertex.col >> IM_COL32_A_SHIFT) & 0xFF;
    if ((vertex.col & ~IM_COL32_A_MASK) != 0 || alpha == 0xFF) return false;
  }
  return true;
}

// How dark the list leaves the point, 0 to 255: every triangle over the point inside its
// clip rectangle, with its vertices' alpha interpolated as the graphics card does, blended one
// over the other.
float darkness_at(const ImDrawList& list, ImVec2 p) {
  float clear = 1;  // the share of the light below that still comes through
  for (const ImDrawCmd& cmd : list.CmdBuffer) {
    const ImVec4& clip = cmd.ClipRect;
    if (p.x < clip.x || p.y < clip.y || p.x >= clip.z || p.y >= clip.w) continue;
    for (unsigned k = 0; k + 3 <= cmd.ElemCount; k += 3) {
      const ImDrawVert* v[3];
      for (int i = 0; i < 3; ++i)
        v[i] = &list.VtxBuffer[cmd.VtxOffset + list.IdxBuffer[cmd.IdxOffset + k + i]];
      const ImVec2 a = v[0]->pos, b = v[1]->pos, c = v[2]->pos;
      const float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
      if (area == 0) continue;
      const float wa = ((b.x - p.x) * (c.y - p.y) - (b.y - p.y) * (c.x - p.x)) / area;
      const float wb = ((c.x - p.x) * (a.y - p.y) - (c.y - p.y) * (a.x - p.x)) / area;
      const float wc = 1 - wa - wb;
      if (wa < 0 || wb < 0 || wc < 0) continue;
      auto alpha = [](const ImDrawVert* vertex) {
        return static_cast<float>((vertex->col >> IM_COL32_A_SHIFT) & 0xFF) / 255;
      };
      clear *= 1 - (wa * alpha(v[0]) + wb * alpha(v[1]) + wc * alpha(v[2]));
    }
  }
  return 255 * (1 - clear);
}

// A box shadow offset (10, 20) with blur 15 and no spread, black at alpha 96: the box moved
// by the offset and blurred with a Gaussian of standard deviation 7.5 (half the blur), which
// acts on each axis alone.
float expected_darkness(const ImRect& dialog, ImVec2 p) {
  auto below = [](float distance) { return 0.5f * std::erfc(-distance / 7.5f / std::sqrt(2.0f)); };
  const ImVec2 min(dialog.Min.x + 10, dialog.Min.y + 20);
  const ImVec2 max(dialog.Max.x + 10, dialog.Max.y + 20);
  return 96 * (below(p.x - min.x) - below(p.x - max.x)) * (below(p.y - min.y) - below(p.y - max.y));
}

// A game folder whose slot 1 holds a save, the app idle on the given page.
struct DialogFixture {
  AppFixture fixture;
  LauncherApp app = [this] {
    write_text(fixture.game / "Memcard/Slot1/Profile.sav", std::string(2048, '1'));
    return fixture.create();
  }();
  PageWindow window;

  explicit DialogFixture(Tab tab) {
    app.busy = false;
    app.tab = tab;
  }
};

TEST(DialogShadow, LiesRightBelowEachDialogAndFallsOffLikeABlurredBoxOffsetRightAndDown) {
  struct Case {
    const char* title;
    Tab tab;  // PROFILES draws its cards in child windows, each a draw list of its own
  };
  for (const Case& c : {Case{kEditorTitle, Tab::PLAY}, Case{kDeleteTitle, Tab::PROFILES}}) {
    SCOPED_TRACE(c.title);
    DialogFixture f(c.tab);
    f.window.settle(f.app);
    for (const ImDrawList* list : drawn_lists())
      EXPECT_FALSE(only_translucent_black(*list));  // no dialog, no shadow
    if (std::string_view(c.title) == kEditorTitle) {
      f.app.open_name_editor(1);
    } else {
      f.app.pending_delete = 1;
    }
    f.window.settle(f.app);

    // The lists in drawing order end with the shadow's and then the dialog's: every panel,
    // card and row of the page lies below the shadow.
    std::vector<const ImDrawList*> lists = drawn_lists();
    ASSERT_GE(lists.size(), 5u);
    const int dialog = index_of(lists, c.title);
    ASSERT_EQ(dialog, static_cast<int>(lists.size()) - 1);
    const ImDrawList& shadow = *lists[dialog - 1];
    ASSERT_TRUE(only_translucent_black(shadow));
    for (int i = 0; i < dialog - 1; ++i)
      EXPECT_FALSE(only_translucent_black(*lists[i])) << "list " << i;

    const ImRect box = ImGui::FindWindowByName(c.title)->Rect();
    const float middle_x = (box.Min.x + box.Max.x) / 2;
    const float middle_y = (box.Min.y + box.Max.y) / 2;
    const ImVec2 points[] = {
        // Right of the dialog, half-way down: dark at its edge, gone 20 points further out.
        {box.Max.x + 2, middle_y},
        {box.Max.x + 6, middle_y},
        {box.Max.x + 10, middle_y},
        {box.Max.x + 14, middle_y},
        {box.Max.x + 18, middle_y},
        {box.Max.x + 26, middle_y},
        // Below it, half-way across: fully dark at first, half at 20, gone by 40.
        {middle_x, box.Max.y + 2},
        {middle_x, box.Max.y + 12},
        {middle_x, box.Max.y + 20},
        {middle_x, box.Max.y + 28},
        {middle_x, box.Max.y + 40},
        // Its left end, 10 points in from the dialog's left edge.
        {box.Min.x + 4, box.Max.y + 10},
        {box.Min.x + 16, box.Max.y + 10},
        // Nothing left of the dialog or above it.
        {box.Min.x - 3, middle_y},
        {middle_x, box.Min.y - 3},
    };
    for (const ImVec2& p : points) {
      const float expected = expected_darkness(box, p);
      // A few layered rectangles come within 8 of 255 of the smooth fall-off.
      EXPECT_NEAR(darkness_at(shadow, p), expected, 8)
          << "at (" << p.x - box.Max.x << ", " << p.y - box.Max.y << ") from the bottom right";
    }
  }
}

TEST(DialogShadow, LiesRightBelowItsOwnDialogSoTheTopDialogShadowsTheOneBelowIt) {
  DialogFixture f(Tab::PROFILES);
  f.window.settle(f.app);
  f.app.open_name_editor(1);
  // Dear ImGui keeps a new dialog hidden in its first frame while it measures it: no shadow of
  // a box that is not there yet.
  f.window.frame(f.app);
  for (const ImDrawList* list : drawn_lists())
    EXPECT_FALSE(only_translucent_black(*list));

  f.window.frame(f.app);
  // A Delete button beside the editor opens the confirmation over it.
  f.app.pending_delete = 1;
  f.window.settle(f.app);
  // In drawing order: the editor's shadow, the editor, the confirmation's shadow and the
  // confirmation last, on top.
  std::vector<const ImDrawList*> lists = drawn_lists();
  const int editor = index_of(lists, kEditorTitle);
  const int confirmation = index_of(lists, kDeleteTitle);
  ASSERT_EQ(confirmation, static_cast<int>(lists.size()) - 1);
  ASSERT_EQ(editor, confirmation - 2);
  for (int i = 0; i < editor - 1; ++i)
    EXPECT_FALSE(only_translucent_black(*lists[i])) << "list " << i;

  const ImRect editor_box = ImGui::FindWindowByName(kEditorTitle)->Rect();
  for (const int dialog : {editor, confirmation}) {
    const ImGuiWindow* window =
        ImGui::FindWindowByName(dialog == editor ? kEditorTitle : kDeleteTitle);
    SCOPED_TRACE(window->Name);
    const ImDrawList& shadow = *lists[dialog - 1];
    ASSERT_TRUE(only_translucent_black(shadow));
    const ImRect box = window->Rect();
    const ImVec2 points[] = {{box.Max.x + 4, (box.Min.y + box.Max.y) / 2},
                             {(box.Min.x + box.Max.x) / 2, box.Max.y + 12},
                             {box.Max.x + 14, box.Max.y + 10}};
    for (const ImVec2& p : points) {
      EXPECT_NEAR(darkness_at(shadow, p), expected_darkness(box, p), 8)
          << "at (" << p.x - box.Max.x << ", " << p.y - box.Max.y << ") from the bottom right";
      // The confirmation's shadow falls on the editor.
      if (dialog == confirmation) {
        EXPECT_TRUE(editor_box.Contains(p));
      }
    }
  }
}

TEST(LicenceNameField, IsFilledNearBlackWhetherTypedInPointedAtOrLeft) {
  DialogFixture f(Tab::PLAY);
  f.app.open_name_editor(1);
  f.window.settle(f.app);
  const FoundText hint =
      f.window.probe().only("Type with PC keyboard or navigate with D-Pad/Stick + A/Cross:");
  // Inside the field, below the hint and right of any text or cursor.
  const ImVec2 field(hint.min.x + 300, hint.max.y + 22);
  ASSERT_NE(ImGui::GetActiveID(), 0u);  // it has the keyboard as the editor opens
  EXPECT_EQ(f.window.probe().fill_at(field), rgb(0x0A0A0A));
  ImGui::GetIO().MousePos = field;
  f.window.frame(f.app);
  EXPECT_EQ(f.window.probe().fill_at(field), rgb(0x0A0A0A));
  // A click on the hint leaves the field.
  f.window.click_at(f.app, hint.centre());
  ASSERT_EQ(ImGui::GetActiveID(), 0u);
  EXPECT_EQ(f.window.probe().fill_at(field), rgb(0x0A0A0A));
}

}  // namespace
}  // namespace vellomar
