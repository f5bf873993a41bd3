#include "platform/display/color_picker_window.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <string>

#include "platform/display/dialog_window.h"
#include "platform/toolbox/modal_dialog.h"

namespace bw::platform {

namespace {

constexpr int16_t kPromptItem = 3;
constexpr int16_t kSwatchItem = 4;
// Each component: its label, then its field.
constexpr std::array<int16_t, 3> kFieldItems = {6, 8, 10};
constexpr std::array<const char*, 3> kLabels = {"Red:", "Green:", "Blue:"};

constexpr RegionRect kSwatchBounds{16, 40, 176, 88};

struct PickerState {
  uint32_t original = 0;  // 0xRRGGBB
  std::array<uint8_t, 3> components{};
};

uint32_t rgb_of(const PickerState& s) {
  return uint32_t(s.components[0]) << 16 | uint32_t(s.components[1]) << 8 | s.components[2];
}

// A component's field as a whole number, held to 0-255; false for anything
// else (an empty field, a sign alone, letters).
bool read_component(const std::string& text, uint8_t* out) {
  const char* first = text.data();
  const char* last = first + text.size();
  while (first != last && *first == ' ') ++first;
  while (last != first && last[-1] == ' ') --last;
  long value = 0;
  const auto [end, error] = std::from_chars(first, last, value);
  if (error == std::errc::result_out_of_range && end == last) {
    *out = first != last && *first == '-' ? 0 : 255;
    return true;
  }
  if (error != std::errc() || end != last) return false;
  *out = uint8_t(std::clamp(value, 0L, 255L));
  return true;
}

void read_fields(const ModalDialog& dialog, PickerState& s) {
  for (size_t i = 0; i < kFieldItems.size(); ++i)
    if (const DialogItem* field = dialog.Find(kFieldItems[i]); field != nullptr)
      read_component(field->text, &s.components[i]);
}

void field_hit(void* data, ModalDialog& dialog, int16_t) {
  read_fields(dialog, *static_cast<PickerState*>(data));
}

// The new colour on the left, the colour the picker started from on the
// right, so the change can be judged side by side.
void draw_swatch(void* data, ModalDialog&, int16_t, DialogCanvas& canvas) {
  const auto& s = *static_cast<const PickerState*>(data);
  const RegionRect& r = canvas.bounds;
  const int32_t middle = r.left + (r.right - r.left) / 2;
  FillDialogRect(canvas, {r.left, r.top, middle, r.bottom}, rgb_of(s));
  FillDialogRect(canvas, {middle, r.top, r.right, r.bottom}, s.original);
  FrameDialogRect(canvas, r, 0x000000);
}

}  // namespace

PickerOutcome run_desktop_color_picker(const std::string& prompt, RGBColor16& colour) {
  PickerState state;
  state.original = rgb_from_rgb16(colour);
  state.components = {uint8_t(state.original >> 16), uint8_t(state.original >> 8),
                      uint8_t(state.original)};
  ModalDialog dialog;
  dialog.title = "Colors";
  dialog.items.push_back(make_dialog_item(1, DialogItemKind::kButton, "OK"));
  dialog.items.push_back(make_dialog_item(2, DialogItemKind::kButton, "Cancel"));
  DialogItem text = make_dialog_item(kPromptItem, DialogItemKind::kStaticText, prompt);
  text.bounds = {16, 12, 360, 30};
  dialog.items.push_back(text);
  DialogItem swatch = make_dialog_item(kSwatchItem, DialogItemKind::kUserItem);
  swatch.bounds = kSwatchBounds;
  swatch.draw = &draw_swatch;
  dialog.items.push_back(swatch);
  for (size_t i = 0; i < kFieldItems.size(); ++i) {
    const auto top = int32_t(100 + 30 * int32_t(i));
    DialogItem label =
        make_dialog_item(int16_t(kFieldItems[i] - 1), DialogItemKind::kStaticText, kLabels[i]);
    label.bounds = {16, top + 3, 76, top + 21};
    dialog.items.push_back(label);
    DialogItem field = make_dialog_item(kFieldItems[i], DialogItemKind::kEditText,
                                        std::to_string(state.components[i]));
    field.bounds = {80, top, 140, top + 24};
    field.select_text = true;
    dialog.items.push_back(field);
  }
  dialog.item_hit = &field_hit;
  dialog.item_hit_data = &state;
  const ModalDialogResult result = run_desktop_modal_dialog(dialog);
  if (result == ModalDialogResult::kUnavailable) return PickerOutcome::kUnavailable;
  if (result != ModalDialogResult::kConfirmed) return PickerOutcome::kCancelled;
  read_fields(dialog, state);
  colour = rgb16_from_rgb(rgb_of(state));
  return PickerOutcome::kChosen;
}

}  // namespace bw::platform
