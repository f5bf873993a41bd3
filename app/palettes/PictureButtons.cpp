#include "app/palettes/PictureButtons.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "app/menus/CommandTable.h"
#include "app/menus/PaletteCommands.h"
#include "app/palettes/CustomPalettes.h"
#include "app/palettes/PaletteRecordBytes.h"
#include "app/services/Alerts.h"
#include "app/services/DataSourceBridge.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/theme_buttons.h"
#include "platform/toolbox/window.h"

namespace bp = bw::platform;

namespace picture_button_detail {
namespace {

constexpr uint16_t kShiftModifier = 0x200;
constexpr int16_t kDragHandCursor = 205;
constexpr int16_t kLockedButtonCursor = 154;
constexpr size_t kTextField = 64;

bool contains(const QDRect& r, int32_t h, int32_t v) {
  return h >= r.left && h < r.right && v >= r.top && v < r.bottom;
}

void put_counted(std::vector<uint8_t>& out, const std::string& text) {
  uint8_t field[kTextField] = {};
  const size_t n = std::min(text.size(), kTextField - 1);
  field[0] = static_cast<uint8_t>(n);
  std::memcpy(field + 1, text.data(), n);
  out.insert(out.end(), field, field + kTextField);
}

}  // namespace
}  // namespace picture_button_detail

namespace pbd = picture_button_detail;

rect_picture_object::rect_picture_object() {
  kind = kPictureButtonKind;
  flags_ = kCustomPictureButtonFlagWord;
}

rect_picture_object::~rect_picture_object() {
  set_listening(false);
}

void rect_picture_object::read_record(std::span<const uint8_t> stored) {
  const uint8_t* p = stored.data();
  picture_state = 0;
  highlighted = false;
  picture.fetch_picture(palettes::load_be16(p));
  help_label = counted_text(p + 2, pbd::kTextField);
  palettes::take_field(command_, p + 66);
  set_listening(true);
}

void rect_picture_object::write_record(std::vector<uint8_t>& out) const {
  palettes::append_be16(out, picture.store_picture(counted_text(name, sizeof name)));
  pbd::put_counted(out, help_label);
  palettes::append_field(out, command_);
}

void rect_picture_object::set_listening(bool listen) {
  if (listen == listening_ || command_[0] == 0) return;
  register_listener_by_name(listen, command_, this);
  listening_ = listen;
  if (listen) flags_ |= kObjectListensToSource;
}

std::string rect_picture_object::CommandName() const {
  if (command_[0] == 0 && attached_command != nullptr) return "Use Command";
  return counted_text(command_, sizeof command_);
}

bool rect_picture_object::draw(PaletteDrawTarget& target, const QDRect& area, int16_t phase) {
  if (phase != kPaletteDrawPhase || target.buffer == nullptr || !palettes::rects_meet(area, frame))
    return false;
  if ((flags_ & kObjectTakesClicks) != 0) {
    const bp::RegionRect b{bounds_.left - target.left, bounds_.top - target.top,
                           bounds_.right - target.left, bounds_.bottom - target.top};
    const bp::RegionRect clip{area.left - target.left, area.top - target.top,
                              area.right - target.left, area.bottom - target.top};
    const bool on = (flags_ & kObjectPressed) != 0 || highlighted;
    bp::DrawThemeButton(*target.buffer, b, clip, bp::kThemeSmallBevelButton,
                        IsDisabled() ? bp::kThemeStateInactive : bp::kThemeStateActive,
                        on ? bp::kThemeButtonOn : bp::kThemeButtonOff, 0);
  }
  palettes::draw_picture(picture, {bounds_.top, bounds_.left}, target,
                         palettes::rect_intersection(area, bounds_),
                         palettes::PictureBlend::kByAlpha);
  return true;
}

bool rect_picture_object::click(const bp::EventRecord& event, int32_t h, int32_t v) {
  // While the command picker waits, palette buttons take no clicks.
  if (Quarn::Brushwerk::Menus::menu_flags().command_pick_mode) return true;
  // A custom palette's button moves with Shift. The drag may destroy this
  // button: nothing of it is touched after one.
  if (attached_command != nullptr && (event.modifiers & pbd::kShiftModifier) != 0) {
    if (drag_custom_palette_button(this, h, v)) return true;
    if (IsDisabled()) return true;
  }
  if (IsDisabled()) return false;
  flags_ |= kObjectPressed;
  redraw(true);
  int32_t gh = event.h, gv = event.v;
  bool inside = pbd::contains(bounds_, h, v);
  for (;;) {
    uint16_t modifiers = 0;
    const int16_t answer = bp::TrackMouseLocation(&gh, &gv, &modifiers);
    int32_t lh = gh, lv = gv;
    if (palette_ != nullptr && palette_->window != nullptr)
      bp::GlobalToLocal(palette_->window, &lh, &lv);
    inside = pbd::contains(bounds_, lh, lv);
    if (inside != ((flags_ & kObjectPressed) != 0)) {
      flags_ ^= kObjectPressed;
      redraw(true);
    }
    if (answer == bp::kMouseTrackReleased) break;
  }
  if (!inside) return true;
  // Pressed while its command runs, up again once it returns, unless the
  // command disposed of the button.
  const std::shared_ptr<const bool> alive = alive_token();
  if (attached_command != nullptr && command_[0] == 0)
    attached_command->Execute();
  else if (command_[0] != 0)
    Quarn::Brushwerk::Menus::execute_command_by_name(CommandName(), this, 0,
                                                     static_cast<int16_t>(event.modifiers));
  if (!*alive) return true;
  flags_ &= ~kObjectPressed;
  redraw(true);
  return true;
}

void rect_picture_object::set_picture(int16_t picture_id, bool now) {
  if (picture_id == picture.id()) return;
  picture.reset();
  if (picture_id == -1)
    show_message_text("rect_picture_object: rcid not valid, id = -1");
  else
    picture.fetch_picture(picture_id);
  redraw(now);
}

int16_t rect_picture_object::cursor_id(const bp::EventRecord& event) const {
  if (attached_command != nullptr && Quarn::Brushwerk::Menus::menu_flags().command_pick_mode)
    return pbd::kLockedButtonCursor;
  return (event.modifiers & pbd::kShiftModifier) != 0 ? pbd::kDragHandCursor : int16_t{-1};
}

void rect_picture_object::SetEnabled(bool enabled, bool now) {
  const uint8_t state = enabled ? 0 : kDisabled;
  if (state == picture_state) return;
  picture_state = state;
  redraw(now);
}

void rect_picture_object::SetBoolValue(bool on, int32_t now) {
  if (on == highlighted) return;
  highlighted = on;
  redraw(now != 0);
}
