// The body of the licence-name editor's window: a text field for the physical keyboard and
// the on-screen keys for a gamepad or the mouse.

#include <imgui_internal.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "config/save_slots.h"
#include "ui/fonts.h"
#include "ui/launcher_app.h"
#include "ui/layout.h"
#include "ui/onscreen_keyboard.h"
#include "ui/theme.h"
#include "ui/widgets.h"

namespace vellomar {
namespace {

// Keeps the text field and the edited name in step while the field is being typed in, when
// the field holds a copy of its own.
struct FieldSync {
  const std::string* name = nullptr;  // the name as the on-screen keys left it
  size_t room = 0;                    // characters that may still go in this frame
  bool reload = false;                // the keys changed the name: the field takes it over
  bool caret_to_end = false;          // the caret goes after the last character
  bool typed = false;                 // typing or pasting changed the field in this frame
};

void replace_field_text(ImGuiInputTextCallbackData* data, const std::string& text) {
  data->DeleteChars(0, data->BufTextLen);
  data->InsertChars(0, text.c_str());
}

int sync_field(ImGuiInputTextCallbackData* data) {
  FieldSync& sync = *static_cast<FieldSync*>(data->UserData);
  if (data->EventFlag == ImGuiInputTextFlags_CallbackCharFilter) {
    // Only printable ASCII gets in: anything else would go with the cleaning on saving anyway,
    // and this way a character is one byte. The room is counted here rather than left to the
    // field's buffer size, which would refuse a long paste whole instead of taking what fits.
    if (data->EventChar < 0x20 || data->EventChar > 0x7E || sync.room == 0) return 1;
    --sync.room;
    return 0;
  }
  if (sync.reload) {
    replace_field_text(data, *sync.name);
    sync.reload = false;
  } else if (data->EventFlag == ImGuiInputTextFlags_CallbackEdit) {
    // The text stays as typed, spaces at either end included: trimming them here would take the
    // space between two words before the second one is typed. Saving cleans the name.
    sync.typed = true;
  }
  if (sync.caret_to_end) {
    data->CursorPos = data->SelectionStart = data->SelectionEnd = data->BufTextLen;
    sync.caret_to_end = false;
  }
  return 0;
}

// Whether the text field is to get the keyboard back, kept in the dialog between frames: a
// request for it goes out in one frame and the field takes it in the next.
enum class FieldKeyboard { kHas, kWanted, kRequested };

ImGuiID field_keyboard_key() {
  return ImGui::GetID("##license_name_keyboard");
}

void want_field_keyboard() {
  ImGui::GetStateStorage()->SetInt(field_keyboard_key(), int(FieldKeyboard::kWanted));
}

void draw_name_field(NameEditor& editor) {
  char text[kLicenseNameMaxLength + 1] = {};
  std::strncpy(text, editor.buffer.c_str(), kLicenseNameMaxLength);
  FieldSync sync{
      .name = &editor.buffer,
      .room = kLicenseNameMaxLength - std::min(kLicenseNameMaxLength, editor.buffer.size())};
  const ImGuiID id = ImGui::GetID("##license_name");
  if (const ImGuiInputTextState* state = ImGui::GetInputTextState(id);
      state != nullptr && ImGui::GetActiveID() == id) {
    char shown[kLicenseNameMaxLength * 4 + 1];
    ImTextStrToUtf8(shown, sizeof shown, state->TextW.Data, state->TextW.Data + state->CurLenW);
    sync.reload = editor.buffer != shown;
    // What is typed or pasted replaces the selection.
    const size_t length = sync.reload ? editor.buffer.size() : size_t(state->CurLenW);
    const size_t selected =
        sync.reload ? 0 : size_t(std::abs(state->Stb.select_end - state->Stb.select_start));
    sync.room = kLicenseNameMaxLength - std::min(kLicenseNameMaxLength, length - selected);
  }

  // After a click on an on-screen key the field has lost the keyboard: it takes it back, with the
  // caret after the last character so that typing follows what the keys added (Dear ImGui would
  // give it its old caret back).
  ImGuiStorage* storage = ImGui::GetStateStorage();
  auto keyboard = FieldKeyboard(storage->GetInt(field_keyboard_key()));
  const bool request = keyboard == FieldKeyboard::kWanted && ImGui::GetActiveID() != id;
  if (request) ImGui::SetKeyboardFocusHere();
  sync.caret_to_end = keyboard != FieldKeyboard::kHas;

  ImGui::PushFont(window_font(20));
  ImGui::SetNextItemWidth(520);
  const ImGuiInputTextFlags flags = ImGuiInputTextFlags_CallbackCharFilter |
                                    ImGuiInputTextFlags_CallbackEdit |
                                    ImGuiInputTextFlags_CallbackAlways;
  ImGui::PushStyleColor(ImGuiCol_FrameBg, rgb(kFieldFill));
  if (ImGui::InputText("##license_name", text, sizeof text, flags, sync_field, &sync) && sync.typed)
    editor.buffer = text;
  ImGui::PopStyleColor();
  ImGui::PopFont();
  if (ImGui::GetActiveID() == id) {
    keyboard = FieldKeyboard::kHas;
  } else if (request) {
    keyboard = FieldKeyboard::kRequested;
  } else if (keyboard == FieldKeyboard::kRequested) {
    keyboard = FieldKeyboard::kWanted;  // the request went unanswered: it goes out again
  }
  storage->SetInt(field_keyboard_key(), int(keyboard));
}

void draw_keyboard_row(NameEditor& editor, uint64_t row, std::optional<std::string>& clicked_key) {
  uint64_t column = 0;
  for (std::string_view label : keyboard_row(row)) {
    if (column > 0) ImGui::SameLine();
    const bool highlighted = editor.row == row && editor.column == column;
    const uint32_t fill = highlighted ? 0xff8a1c : label == "SAVE" ? 0x1e5f41 : 0x161b26;
    const uint32_t caption_colour = highlighted ? 0x000000 : 0xffffff;
    // The caption may change with shift; the id stays the key's own.
    const std::string caption = key_caption(label, editor.shift) + "##" + std::string(label);
    if (colored_button(caption.c_str(), 14, fill, caption_colour, ImGui::GetStyle().FrameRounding,
                       {key_min_width(label), 36})) {
      editor.row = row;
      editor.column = column;
      clicked_key = std::string(label);
    }
    ++column;
  }
}

}  // namespace

void LauncherApp::draw_keyboard(std::optional<std::string>& clicked_key) {
  // At least 540 wide, without adding a line of its own.
  ImGui::Dummy({540, 0});
  ImGui::SetCursorPosY(ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y);
  ImGui::TextUnformatted("Type with PC keyboard or navigate with D-Pad/Stick + A/Cross:");
  add_space(6);
  // Whoever opens the editor from the keyboard expects to type at once.
  if (ImGui::IsWindowAppearing()) want_field_keyboard();
  draw_name_field(name_editor);
  add_space(10);
  for (uint64_t row = 0; row < kKeyboardRowCount; ++row) {
    draw_keyboard_row(name_editor, row, clicked_key);
    add_space(4);
  }
  if (clicked_key) want_field_keyboard();
}

}  // namespace vellomar
