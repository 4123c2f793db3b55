#include "ui/dialog_shadow.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <string>

namespace vellomar {
namespace {

constexpr float kShadowOffsetX = 10;
constexpr float kShadowOffsetY = 20;
constexpr float kShadowBlur = 15;
constexpr float kShadowAlpha = 96.0f / 255;

// A blur of radius b is a Gaussian of standard deviation b / 2. Layers whose edges stand where
// that Gaussian's edge passes 10, 30, 50, 70 and 90 % of the shadow's darkness, outermost first:
// how far each reaches beyond the shadow's own rectangle, in standard deviations.
constexpr std::array<float, 5> kLayerReach = {1.2816f, 0.5244f, 0.0f, -0.5244f, -1.2816f};

// The dialog hides everything of the shadow under itself, so only what lies right of it and
// below it is drawn; with the offset larger than the layers' reach, what would show left of it
// or above it is the faint end of the outermost layer's fade at most.
static_assert(kLayerReach[0] * kShadowBlur / 2 < kShadowOffsetX &&
              kLayerReach[0] * kShadowBlur / 2 < kShadowOffsetY);

constexpr ImGuiWindowFlags kShadowWindowFlags =
    ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoBackground |
    ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
    ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoBringToFrontOnFocus;

// Each layer is blended over the ones below it; this alpha leaves the area under `count` of the
// layers at count / (number of layers) of the shadow's darkness.
float layer_alpha(size_t count) {
  const float layers = static_cast<float>(kLayerReach.size());
  const float below = 1 - kShadowAlpha * static_cast<float>(count - 1) / layers;
  const float with = 1 - kShadowAlpha * static_cast<float>(count) / layers;
  return 1 - with / below;
}

void add_shadow(ImDrawList& list, const ImRect& dialog, float rounding, const ImRect& screen) {
  // Two bands that do not overlap: right of the dialog's rounded corners, and below them.
  const float right = dialog.Max.x - rounding;
  const float bottom = dialog.Max.y - rounding;
  const ImRect bands[] = {{{right, screen.Min.y}, screen.Max},
                          {{screen.Min.x, bottom}, {right, screen.Max.y}}};
  // Each layer's edge fades out over a third of the blur rather than over one pixel, so that
  // the steps between the layers do not show.
  const float fringe = list._FringeScale;
  list._FringeScale = kShadowBlur / 3;
  for (const ImRect& band : bands) {
    list.PushClipRect(band.Min, band.Max, false);
    for (size_t i = 0; i < kLayerReach.size(); ++i) {
      const float reach = kLayerReach[i] * kShadowBlur / 2;
      const ImVec2 min(dialog.Min.x + kShadowOffsetX - reach,
                       dialog.Min.y + kShadowOffsetY - reach);
      const ImVec2 max(dialog.Max.x + kShadowOffsetX + reach,
                       dialog.Max.y + kShadowOffsetY + reach);
      list.PathRect(min, max, std::max(0.0f, rounding + reach));
      list.PathFillConvex(ImGui::ColorConvertFloat4ToU32({0, 0, 0, layer_alpha(i + 1)}));
    }
    list.PopClipRect();
  }
  list._FringeScale = fringe;
}

}  // namespace

void draw_dialog_shadow(ImGuiWindow* dialog) {
  if (dialog->Hidden) return;
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(viewport->Pos);
  ImGui::SetNextWindowSize(viewport->Size);
  // One window per dialog, named after it, so that each shadow can lie on whatever is below its
  // own dialog, another dialog included.
  const std::string name = std::string("##shadow of ") + dialog->Name;
  ImGui::Begin(name.c_str(), nullptr, kShadowWindowFlags);
  ImGuiWindow* shadow = ImGui::GetCurrentWindow();
  const ImRect screen(viewport->Pos.x, viewport->Pos.y, viewport->Pos.x + viewport->Size.x,
                      viewport->Pos.y + viewport->Size.y);
  add_shadow(*shadow->DrawList, dialog->Rect(), dialog->WindowRounding, screen);
  ImGui::End();
  ImGui::BringWindowToDisplayBehind(shadow, dialog);
}

}  // namespace vellomar
