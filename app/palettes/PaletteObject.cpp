#include "app/palettes/PaletteObject.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "app/menus/CommandTable.h"
#include "app/palettes/CompiledPalette.h"
#include "app/palettes/CustomPalettes.h"
#include "app/palettes/LegacyPaletteTable.h"
#include "app/palettes/PaletteTextFont.h"
#include "app/services/DataSourceBridge.h"
#include "foundation/TextEncoding.h"
#include "platform/os/endian.h"
#include "platform/os/text.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/modal_dialog.h"
#include "platform/toolbox/region.h"
#include "platform/toolbox/window.h"

namespace pf = bw::platform;

namespace {

constexpr uint16_t kShiftModifier = 0x200;
// Shown over a button while Shift is down: it can be dragged.
constexpr int16_t kDragHandCursor = 205;
// Over a custom palette's button while the command picker waits.
constexpr int16_t kLockedButtonCursor = 154;

// Record sizes by kind code; -1 where no kind is read.
constexpr int32_t kRecordSizes[32] = {
    -1, 274, 140, 2,   0,   0,   214, 264, 222, 220, -1, 140, 206, 0,   -1,  -1,
    -1, 198, 138, 130, 258, 132, 208, 202, 138, 0,   28, 200, -1,  132, 142, 0,
};

int16_t load16(const uint8_t* p) {
  return static_cast<int16_t>(pf::LoadBE16(p));
}
void store16(uint8_t* p, int16_t v) {
  pf::StoreBE16(p, static_cast<uint16_t>(v));
}

QDRect load_rect(const uint8_t* p) {
  return {load16(p), load16(p + 2), load16(p + 4), load16(p + 6)};
}
void store_rect(uint8_t* p, const QDRect& r) {
  store16(p, r.top);
  store16(p + 2, r.left);
  store16(p + 4, r.bottom);
  store16(p + 6, r.right);
}

bool contains(const QDRect& r, int32_t h, int32_t v) {
  return pf::qd_rect_contains(r, h, v);
}

void move(QDRect& r, int16_t dh, int16_t dv) {
  r.left = static_cast<int16_t>(r.left + dh);
  r.right = static_cast<int16_t>(r.right + dh);
  r.top = static_cast<int16_t>(r.top + dv);
  r.bottom = static_cast<int16_t>(r.bottom + dv);
}

void append16(std::vector<uint8_t>& out, int16_t v) {
  out.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

template <size_t N>
void append_bytes(std::vector<uint8_t>& out, const uint8_t (&bytes)[N]) {
  out.insert(out.end(), bytes, bytes + N);
}

}  // namespace

int32_t palette_kind_record_size(int16_t kind, uint32_t /*flags*/) {
  if (kind < 0 || kind >= static_cast<int16_t>(std::size(kRecordSizes))) return -1;
  return kRecordSizes[kind];
}

std::string counted_text(const uint8_t* bytes, size_t capacity) {
  if (capacity == 0) return {};
  const size_t length = std::min<size_t>(bytes[0], capacity - 1);
  return std::string(reinterpret_cast<const char*>(bytes + 1), length);
}

// ---- palette_obj_base ------------------------------------------------------

void palette_obj_base::read_header(const uint8_t* stored) {
  id = load16(stored);
  kind = load16(stored + 2);
  flags_ = pf::LoadBE32(stored + 4);
  state_id = load16(stored + 8);
  user_word = load16(stored + 10);
  bounds_ = load_rect(stored + 12);
  frame = load_rect(stored + 20);
  label_rect = load_rect(stored + 28);
  extra_rect = load_rect(stored + 36);
  std::memcpy(name, stored + 44, sizeof name);
  if (name[0] > sizeof name - 1) name[0] = sizeof name - 1;
  if (name[0] == 1 && name[1] == '\r') name[0] = 0;
  if ((flags_ & (kObjectRightFollows | kObjectLeftFixed)) == 0) flags_ |= kObjectLeftFixed;
  if ((flags_ & (kObjectBottomFollows | kObjectTopFixed)) == 0) flags_ |= kObjectTopFixed;
  palette_ = nullptr;
  state = nullptr;
}

void palette_obj_base::write_header(uint8_t* stored) const {
  store16(stored, id);
  store16(stored + 2, kind);
  pf::StoreBE32(stored + 4, flags_);
  store16(stored + 8, state_id);
  store16(stored + 10, user_word);
  store_rect(stored + 12, bounds_);
  store_rect(stored + 20, frame);
  store_rect(stored + 28, label_rect);
  store_rect(stored + 36, extra_rect);
  std::memcpy(stored + 44, name, sizeof name);
}

bool palette_obj_base::hit_test(int32_t h, int32_t v) const {
  return contains(bounds_, h, v) || (label_hits() && contains(label_rect, h, v));
}

void palette_obj_base::grow(int16_t dh, int16_t dv) {
  for (QDRect* r : {&bounds_, &frame}) {
    if ((flags_ & kObjectRightFollows) != 0) r->right = static_cast<int16_t>(r->right + dh);
    if ((flags_ & kObjectLeftFixed) == 0) r->left = static_cast<int16_t>(r->left + dh);
    if ((flags_ & kObjectBottomFollows) != 0) r->bottom = static_cast<int16_t>(r->bottom + dv);
    if ((flags_ & kObjectTopFixed) == 0) r->top = static_cast<int16_t>(r->top + dv);
  }
}

void palette_obj_base::offset(int16_t dh, int16_t dv) {
  for (QDRect* r : {&bounds_, &frame, &label_rect, &extra_rect}) move(*r, dh, dv);
}

bool palette_obj_base::ShownAtGlobalPoint(int32_t h, int32_t v) const {
  if (palette_ == nullptr || palette_->window == nullptr || !pf::IsWindowVisible(palette_->window))
    return false;
  const int16_t shown_state =
      palette_->content != nullptr ? palette_->content->header.current_section_id : int16_t{0};
  if (state_id != shown_state) return false;
  pf::GlobalToLocal(palette_->window, &h, &v);
  return hit_test(h, v);
}

bool palette_obj_base::redraw_rect(bool now, const QDRect& rect) {
  if (palette_ == nullptr || palette_->window == nullptr) return false;
  const int16_t shown_state =
      palette_->content != nullptr ? palette_->content->header.current_section_id : int16_t{0};
  // An object of no state (0) is drawn whatever state shows, as the window
  // drawing draws it: only another state's objects wait.
  if (state_id != 0 && state_id != shown_state) return false;
  // A hosted palette's window belongs to its host, which draws the objects
  // with its own update.
  if (now && !palette_is_hosted(palette_)) {
    palette_object_draw_now(palette_, rect);
    return true;
  }
  if (!pf::IsWindowVisible(palette_->window)) return false;
  int32_t left = rect.left, top = rect.top, right = rect.right, bottom = rect.bottom;
  pf::LocalToGlobal(palette_->window, &left, &top);
  pf::LocalToGlobal(palette_->window, &right, &bottom);
  pf::InvalWindowRegion(palette_->window, pf::Region(pf::RegionRect{left, top, right, bottom}));
  return true;
}

// ---- packed_palette_object -------------------------------------------------

void packed_palette_object::read_record(std::span<const uint8_t> stored) {
  std::copy_n(stored.begin(), std::min(stored.size(), record_.size()), record_.begin());
}

void packed_palette_object::write_record(std::vector<uint8_t>& out) const {
  out.insert(out.end(), record_.begin(), record_.end());
}

palette_obj_base::~palette_obj_base() {
  *alive_ = false;
  if (attached_command != nullptr) attached_command->RemoveListener(this);
}

// ---- push_btn_object -------------------------------------------------------

namespace palette_object_drawing_detail {

constexpr uint32_t kButtonFace = 0xDDDDDD;
constexpr uint32_t kButtonPressedFace = 0x999999;
constexpr uint32_t kButtonDisabledFace = 0xEEEEEE;
constexpr uint32_t kButtonEdge = 0x555555;
constexpr uint32_t kButtonDisabledEdge = 0xBBBBBB;
constexpr uint32_t kButtonLight = 0xFFFFFF;
constexpr uint32_t kCaption = 0x000000;
constexpr uint32_t kDimmedCaption = 0x999999;

bool meets(const QDRect& a, const QDRect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace palette_object_drawing_detail

std::wstring counted_wide_text(const uint8_t* counted, size_t capacity) {
  const std::string bytes = counted_text(counted, capacity);
  return CFStringToWString(pf::SystemToUnicodeLenient(bytes.data(), bytes.size()));
}

push_btn_object::~push_btn_object() {
  if (listening_) register_listener_by_name(false, data_source, this);
}

bool push_btn_object::draw(PaletteDrawTarget& target, const QDRect& area, int16_t phase) {
  namespace d = palette_object_drawing_detail;
  if (phase != kPaletteDrawPhase || target.buffer == nullptr || !d::meets(area, frame))
    return false;
  const pf::RegionRect r{bounds_.left - target.left, bounds_.top - target.top,
                         bounds_.right - target.left, bounds_.bottom - target.top};
  if (r.right - r.left < 2 || r.bottom - r.top < 2) return false;
  pf::DialogCanvas canvas{target.buffer, r};
  const uint32_t face = disabled  ? d::kButtonDisabledFace
                        : pressed ? d::kButtonPressedFace
                                  : d::kButtonFace;
  pf::FillDialogRect(canvas, r, face);
  if (!disabled && !pressed) {
    // The bevel's light edges, inside the outline.
    pf::FillDialogRect(canvas, {r.left + 1, r.top + 1, r.right - 1, r.top + 2}, d::kButtonLight);
    pf::FillDialogRect(canvas, {r.left + 1, r.top + 1, r.left + 2, r.bottom - 1}, d::kButtonLight);
  }
  pf::FrameDialogRect(canvas, r, disabled ? d::kButtonDisabledEdge : d::kButtonEdge);
  const std::wstring caption = counted_wide_text(name, sizeof name);
  int32_t width = 0, height = 0;
  if (!caption.empty() &&
      pf::GetThemeTextDimensions(caption, kPaletteFontSize, &width, &height) == pf::kNoErr) {
    const int32_t left = r.left + (r.right - r.left - width) / 2;
    const int32_t top = r.top + (r.bottom - r.top - height) / 2;
    pf::DrawDialogText(canvas, pf::WideToUTF8(caption), left, top,
                       disabled ? d::kDimmedCaption : d::kCaption, kPaletteFontSize);
  }
  return true;
}

void push_btn_object::read_record(std::span<const uint8_t> stored) {
  const uint8_t* p = stored.data();
  disabled = p[5] != 0;
  pressed = p[7] != 0;
  word_a = load16(p + 8);
  word_b = load16(p + 10);
  word_c = load16(p + 12);
  std::memcpy(help_text, p + 14, sizeof help_text);
  std::memcpy(command_, p + 78, sizeof command_);
  std::memcpy(data_source, p + 142, sizeof data_source);
  if (data_source[0] != 0 && !listening_) {
    register_listener_by_name(true, data_source, this);
    listening_ = true;
    flags_ |= kObjectListensToSource;
  }
}

void push_btn_object::write_record(std::vector<uint8_t>& out) const {
  append16(out, -1);
  append16(out, -1);
  out.push_back(0);
  out.push_back(disabled ? 1 : 0);
  out.push_back(0);
  out.push_back(pressed ? 1 : 0);
  append16(out, word_a);
  append16(out, word_b);
  append16(out, word_c);
  append_bytes(out, help_text);
  append_bytes(out, command_);
  append_bytes(out, data_source);
}

bool push_btn_object::click(const pf::EventRecord& event, int32_t h, int32_t v) {
  // While the command picker waits, palette buttons take no clicks.
  if (Quarn::Brushwerk::Menus::menu_flags().command_pick_mode) return true;
  // A custom palette's button moves with Shift. The drag may destroy this
  // button: nothing of it is touched after one.
  if (attached_command != nullptr && (event.modifiers & kShiftModifier) != 0 &&
      drag_custom_palette_button(this, h, v))
    return true;
  if (disabled) return true;
  pressed = true;
  redraw(true);
  int32_t gh = event.h, gv = event.v;
  bool inside = contains(bounds_, h, v);
  for (;;) {
    uint16_t modifiers = 0;
    const int16_t answer = pf::TrackMouseLocation(&gh, &gv, &modifiers);
    int32_t lh = gh, lv = gv;
    if (palette_ != nullptr && palette_->window != nullptr)
      pf::GlobalToLocal(palette_->window, &lh, &lv);
    inside = contains(bounds_, lh, lv);
    if (inside != pressed) {
      pressed = inside;
      redraw(true);
    }
    if (answer == pf::kMouseTrackReleased) break;
  }
  if (inside)
    Quarn::Brushwerk::Menus::execute_command_by_name(CommandName(), this, 0,
                                                     static_cast<int16_t>(event.modifiers));
  pressed = false;
  redraw(true);
  return true;
}

void push_btn_object::SetEnabled(bool enabled, bool now) {
  if (disabled == !enabled) return;
  disabled = !enabled;
  redraw(now);
}

int16_t push_btn_object::cursor_id(const pf::EventRecord& event) const {
  if (attached_command != nullptr && Quarn::Brushwerk::Menus::menu_flags().command_pick_mode)
    return kLockedButtonCursor;
  return (event.modifiers & kShiftModifier) != 0 ? kDragHandCursor : int16_t{-1};
}

namespace {

// By kind code, kept for the process: registered from install functions,
// which every test that reads palettes runs.
std::array<PaletteKindMaker, std::size(kRecordSizes)>& kind_makers() {
  static std::array<PaletteKindMaker, std::size(kRecordSizes)> makers{};
  return makers;
}

}  // namespace

void register_palette_object_kind(int16_t kind, PaletteKindMaker make) {
  if (kind < 0 || kind >= static_cast<int16_t>(std::size(kRecordSizes))) return;
  kind_makers()[static_cast<size_t>(kind)] = make;
}

std::unique_ptr<palette_obj_base> new_palette_object_of_kind(int16_t kind, uint32_t flags) {
  const int32_t size = palette_kind_record_size(kind, flags);
  if (size < 0) return nullptr;
  if (kind == kPushButtonKind) return std::make_unique<push_btn_object>();
  if (PaletteKindMaker make = kind_makers()[static_cast<size_t>(kind)]; make != nullptr)
    if (std::unique_ptr<palette_obj_base> object = make(flags)) return object;
  return std::make_unique<packed_palette_object>(size);
}
