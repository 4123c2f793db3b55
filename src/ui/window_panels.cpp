// The frame of everything the window draws: the theme, the header, footer and page panels,
// and the two dialog windows.

#include <imgui.h>
#include <imgui_internal.h>

#include <string>

#include "ui/dialog_shadow.h"
#include "ui/fonts.h"
#include "ui/launcher_app.h"
#include "ui/theme.h"
#include "ui/widgets.h"
#include "ui/window_strips.h"

namespace vellomar {
namespace {

constexpr ImGuiWindowFlags kPanelFlags =
    ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
    ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoFocusOnAppearing;

constexpr float kMinimumBarHeight = 20;

// Starts a panel window with its own fill and inner margin and no border or rounding.
bool begin_panel(const char* id, uint32_t fill, ImVec2 margin, ImGuiWindowFlags extra) {
  ImGui::PushStyleColor(ImGuiCol_WindowBg, rgb(fill));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, margin);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
  bool open = ImGui::Begin(id, nullptr, kPanelFlags | extra);
  ImGui::PopStyleVar(3);
  ImGui::PopStyleColor();
  return open;
}

// A bar across the window as high as its row and margins; gives that height.
float draw_bar(const char* id, uint32_t fill, ImVec2 margin, bool at_bottom, float row_height,
               const std::function<void()>& content) {
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  ImVec2 size(viewport->WorkSize.x, std::max(kMinimumBarHeight, row_height + 2 * margin.y));
  ImVec2 pos =
      at_bottom ? ImVec2(viewport->WorkPos.x, viewport->WorkPos.y + viewport->WorkSize.y - size.y)
                : viewport->WorkPos;
  ImGui::SetNextWindowPos(pos);
  ImGui::SetNextWindowSize(size);
  begin_panel(id, fill, margin, ImGuiWindowFlags_NoScrollWithMouse);
  content();
  // The separator on the edge towards the page.
  float edge = at_bottom ? pos.y : pos.y + size.y - 1;
  ImGui::GetWindowDrawList()->PushClipRectFullScreen();
  ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(pos.x, edge), ImVec2(pos.x + size.x, edge + 1),
                                            rgb(kSeparatorColour));
  ImGui::GetWindowDrawList()->PopClipRect();
  ImGui::End();
  return size.y;
}

// A dialog: centred, sized by its content, not movable, collapsible or resizable, no close
// button and no scrolling; its title in the heading size. Gives the dialog's window.
ImGuiWindow* show_dialog(const std::string& title, const std::function<void()>& content) {
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(viewport->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  ImGui::PushFont(window_font(18));
  // Sized by its content, but never so narrow that the title is cut.
  const ImGuiStyle& style = ImGui::GetStyle();
  float title_width =
      ImGui::CalcTextSize(title.c_str()).x + 2 * style.FramePadding.x + 2 * style.WindowPadding.x;
  ImGui::SetNextWindowSizeConstraints(ImVec2(title_width, 0), ImVec2(FLT_MAX, FLT_MAX));
  bool open = ImGui::Begin(
      title.c_str(), nullptr,
      ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse |
          ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
          ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings);
  ImGuiWindow* dialog = ImGui::GetCurrentWindow();
  ImGui::PushFont(window_font(kBodyTextSize));
  if (open) content();
  ImGui::PopFont();
  ImGui::End();
  ImGui::PopFont();
  return dialog;
}

}  // namespace

void LauncherApp::draw_window(FrameContext& frame) {
  apply_window_theme(ImGui::GetStyle());

  float header = draw_bar("##vellomar_header", 0x101520, ImVec2(20, 14), false, header_row_height(),
                          [this] { draw_header(); });
  float footer = draw_bar("##vellomar_footer", 0x0E121C, ImVec2(20, 10), true, footer_row_height(),
                          [this] { draw_footer(); });

  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(ImVec2(viewport->WorkPos.x, viewport->WorkPos.y + header));
  ImGui::SetNextWindowSize(
      ImVec2(viewport->WorkSize.x, std::max(0.0f, viewport->WorkSize.y - header - footer)));
  // The runner clears the window in the page's fill (kPanelFill), so the largest panel needs no
  // fill of its own: with software OpenGL every filled pixel costs CPU in every redraw.
  if (begin_panel("##vellomar_page", kPanelFill, ImVec2(24, 18), ImGuiWindowFlags_NoBackground))
    draw_page(frame);
  ImGui::End();

  if (name_editor.open) {
    std::optional<std::string> clicked_key;
    draw_dialog_shadow(
        show_dialog("EDIT LICENSE NAME (SLOT " + std::to_string(name_editor.slot) + ")",
                    [&] { draw_keyboard(clicked_key); }));
    // A key clicked with the mouse acts once the window is drawn.
    if (clicked_key) keyboard_key(*clicked_key);
  }
  if (pending_delete) {
    bool remove = false;
    bool cancel = false;
    uint64_t number = *pending_delete;
    draw_dialog_shadow(
        show_dialog("CONFIRM DELETE SAVE", [&] { draw_delete_dialog(number, &remove, &cancel); }));
    if (remove) {
      confirm_delete();
    } else if (cancel) {
      pending_delete.reset();
    }
  }
}

}  // namespace vellomar
