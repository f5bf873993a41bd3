#include "app/services/InterfaceState.h"
#include "app/databinding/FeatureSwitches.h"

#include "app/services/ServiceSeams.h"
#include "app/services/StringTables.h"
#include "foundation/TextEncoding.h"
#include "platform/os/fonts.h"
#include "platform/os/script.h"
#include "platform/os/text.h"
#include "platform/toolbox/events.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int16_t kFontTable = 16031;
constexpr int16_t kFixedFontTable = 31;
constexpr unsigned char kEllipsis = 0xC9;

struct InterfaceStateData {
  InterfaceFont dialog;  // -1 until resolved
  InterfaceFont fixed;
  int16_t slider_size = 0;  // 0 until read
  int16_t widest = 0;
  InterfaceFont port{0, 12};
  TextWidthFunction measure = nullptr;
  bool cancelled = false;
  bool silent = false;
};

InterfaceStateData& interface_data() {
  static InterfaceStateData d;
  return d;
}

// A posted cancel (from a signal handler) waits here for the next check.
std::atomic<bool> g_cancel_posted{false};

// A numbered entry of the font tables as system-encoding bytes; a missing
// entry reads as empty, so its default applies.
std::string font_entry(int16_t table, int16_t index) {
  std::wstring text;
  if (!LookupIndexedString(text, table, index)) return {};
  return WStringToSystemString(text);
}

int16_t entry_number(const std::string& text, int16_t fallback) {
  if (text.empty()) return fallback;
  return static_cast<int16_t>(std::atoi(text.c_str()));
}

// The classic font names and their numbers; -1 for any other name.
int16_t classic_font_number(const std::string& name) {
  static constexpr struct {
    const char* name;
    int16_t number;
  } kFonts[] = {{"applFont", 1}, {"systemFont", 0}, {"geneva", 3}, {"monaco", 4},
                {"times", 20},   {"helvetica", 21}, {"symbol", 23}};
  for (const auto& f : kFonts)
    if (name == f.name) return f.number;
  return -1;
}

void resolve_dialog_font() {
  InterfaceFont& font = interface_data().dialog;
  if (font.font != -1) return;
  const bool double_byte = IsDoubleByteScript();
  const std::string name = font_entry(kFontTable, double_byte ? 4 : 1);
  if (name.empty()) {
    font.font = double_byte ? 1 : 3;
  } else {
    const int16_t number = classic_font_number(name);
    font.font = number >= 0 ? number : 3;
  }
  font.size = entry_number(font_entry(kFontTable, double_byte ? 5 : 2), 9);
}

void resolve_fixed_font() {
  InterfaceFont& font = interface_data().fixed;
  if (font.font != -1) return;
  int16_t table = kFontTable;
  std::string name = font_entry(kFontTable, 10);
  if (name.empty()) {
    table = kFixedFontTable;
    name = font_entry(kFixedFontTable, 10);
  }
  if (name.empty()) {
    font.font = 4;
    font.size = entry_number(font_entry(kFixedFontTable, 11), 9);
    return;
  }
  int16_t number = bw::platform::FontFamilyNumber(WStringToUTF8(SystemStringToWString(name)));
  if (number == 0) {
    number = classic_font_number(name);
    if (number < 0) number = 4;
  }
  font.font = number;
  font.size = entry_number(font_entry(table, 11), 9);
}

// Font 3 at 9 points is the dialog font at the slider size, 4 at 9 the fixed
// font: the older core's shorthands.
InterfaceFont effective_font(int16_t font, int16_t size) {
  if (font == 3 && size == 9) return InterfaceFont{dialog_font().font, slider_text_size()};
  if (font == 4 && size == 9) return fixed_font();
  return InterfaceFont{font, size};
}

// Glyph advances of the installed face of the font's family (the
// sans-serif face for the classic numbers no family carries).
int32_t font_text_width(const unsigned char* text, int32_t length, InterfaceFont font) {
  std::string family = bw::platform::FontFamilyName(font.font);
  if (family.empty()) family = "sans-serif";
  const int32_t face = bw::platform::MatchFontFace(family, false, false);
  if (face < 0 || length <= 0) return 0;
  const std::wstring wide =
      SystemStringToWString(std::string(reinterpret_cast<const char*>(text), size_t(length)));
  struct NoSink : bw::platform::GlyphPathSink {
    void MoveTo(float, float) override {}
    void LineTo(float, float) override {}
    void QuadTo(float, float, float, float) override {}
    void CubicTo(float, float, float, float, float, float) override {}
    void Close() override {}
  } sink;
  float width = 0.0f;
  for (wchar_t c : wide) {
    bw::platform::GlyphMetrics metrics;
    // The advance is known even for a glyph without an outline (a space).
    bw::platform::DecomposeFontGlyph(face, static_cast<uint32_t>(c), font.size, sink, metrics);
    width += metrics.advanceX;
  }
  return static_cast<int32_t>(std::lround(width));
}

int32_t measure(const unsigned char* text, int32_t length, InterfaceFont font) {
  const TextWidthFunction f =
      interface_data().measure != nullptr ? interface_data().measure : &font_text_width;
  return f(text, length, font);
}

}  // namespace

InterfaceFont dialog_font() {
  resolve_dialog_font();
  return interface_data().dialog;
}

InterfaceFont fixed_font() {
  resolve_fixed_font();
  return interface_data().fixed;
}

int16_t fixed_font_number() {
  return fixed_font().font;
}

int16_t fixed_font_size() {
  return fixed_font().size;
}

int16_t slider_text_size() {
  int16_t& size = interface_data().slider_size;
  if (size == 0) {
    size = entry_number(font_entry(kFontTable, 17), 0);
    if (size == 0) size = 10;
  }
  return size;
}

InterfaceFont current_text_font() {
  return interface_data().port;
}

void set_current_text_font(InterfaceFont font) {
  interface_data().port = font;
}

void use_dialog_font() {
  set_current_text_font(dialog_font());
}

void use_fixed_font() {
  set_current_text_font(fixed_font());
}

void use_slider_font() {
  set_current_text_font(InterfaceFont{dialog_font().font, slider_text_size()});
}

void set_text_width_function(TextWidthFunction f) {
  interface_data().measure = f;
}

int32_t pstring_width_in_font(const unsigned char* text, int16_t font, int16_t size) {
  if (text == nullptr) return 0;
  return measure(text + 1, text[0], effective_font(font, size));
}

int32_t indexed_string_width(int16_t table, int16_t index, int16_t font, int16_t size) {
  unsigned char text[256];
  LoadLocalizedString(text, table, index);
  const int32_t width = pstring_width_in_font(text, font, size);
  if (width > interface_data().widest)
    interface_data().widest = static_cast<int16_t>(std::min<int32_t>(width, 32767));
  return width;
}

int16_t widest_indexed_string_width() {
  return interface_data().widest;
}

bool fit_pstring_to_width(unsigned char* text, int16_t width) {
  if (text == nullptr) return false;
  const InterfaceFont font = current_text_font();
  if (measure(text + 1, text[0], font) <= width) return false;
  // The system encoding is single-byte, so dropping a byte drops a character.
  const int32_t available = width - measure(&kEllipsis, 1, font);
  while (text[0] > 1 && measure(text + 1, text[0], font) > available) --text[0];
  // A string of 255 bytes loses one more so the ellipsis fits the length byte.
  if (text[0] == 255) --text[0];
  text[++text[0]] = kEllipsis;
  return true;
}

int32_t interface_text_width(const unsigned char* text) {
  if (text == nullptr) return 0;
  return measure(text + 1, text[0], InterfaceFont{dialog_font().font, kInterfaceTextSize});
}

bool truncate_to_width(unsigned char* text, int32_t width) {
  if (text == nullptr || width >= interface_text_width(text)) return false;
  const InterfaceFont font{dialog_font().font, kInterfaceTextSize};
  const auto too_wide = [&](int32_t limit) { return measure(text + 1, text[0], font) > limit; };
  if (bw::platform::SystemEncodingIsDoubleByte()) {
    static constexpr unsigned char kWideEllipsis[2] = {0x81, 0x63};
    const int32_t limit = width - measure(kWideEllipsis, 2, font);
    while (text[0] >= 2 && too_wide(limit)) {
      --text[0];
      // Never leave half a two-byte character before the ellipsis.
      std::string bytes(reinterpret_cast<const char*>(text + 1), text[0]);
      if (text[0] > 0 &&
          bw::platform::CharacterByteType(bytes.c_str(), text[0] - 1u) == bw::platform::kFirstByte)
        --text[0];
    }
    while (text[0] > 253) --text[0];
    text[++text[0]] = kWideEllipsis[0];
    text[++text[0]] = kWideEllipsis[1];
    return true;
  }
  static constexpr unsigned char kDots[3] = {'.', '.', '.'};
  const int32_t limit = width - measure(kDots, 3, font);
  while (text[0] >= 2 && too_wide(limit)) --text[0];
  while (text[0] > 252) --text[0];
  for (unsigned char dot : kDots) text[++text[0]] = dot;
  return true;
}

bool force_roman_keyboard(int16_t* previous) {
  const int16_t script = bw::platform::GetKeyScript();
  if (previous != nullptr) *previous = script;
  if (script == bw::platform::kRomanKeyScript) return false;
  bw::platform::KeyScript(bw::platform::kRomanKeyScript);
  return true;
}

void restore_keyboard_script(int16_t script) {
  bw::platform::KeyScript(script);
}

bool user_cancelled() {
  InterfaceStateData& d = interface_data();
  if (d.cancelled) return true;
  if (g_cancel_posted.exchange(false)) d.cancelled = true;
  if (!d.cancelled) {
    if (auto peek = services_shell_services().user_cancel_pending) d.cancelled = peek();
  }
  return d.cancelled;
}

void clear_user_cancelled() {
  interface_data().cancelled = false;
  g_cancel_posted.store(false);
}

bool mouse_down_pending() {
  namespace bp = bw::platform;
  constexpr uint16_t kDownMask = 1u << bp::kMouseDownEvent;
  constexpr uint16_t kClickMask = kDownMask | (1u << bp::kMouseUpEvent) | (1u << bp::kKeyDownEvent);
  bp::EventRecord event;
  if (!bp::wait_next_event(kDownMask, 0, nullptr, &event)) return false;
  while (bp::wait_next_event(kClickMask, 0, nullptr, &event)) {
  }
  return true;
}

void post_user_cancel() {
  g_cancel_posted.store(true);
}

bool user_cancel_posted() {
  InterfaceStateData& d = interface_data();
  if (g_cancel_posted.exchange(false)) d.cancelled = true;
  return d.cancelled;
}

void set_silent_mode(bool silent) {
  interface_data().silent = silent;
}

bool silent_mode() {
  return interface_data().silent;
}

bool feature_enabled(const char* name) {
  return feature_switch_on(name);
}

bool is_chromeless_mode() {
  return interface_data().silent || feature_enabled("Chromeless-Mode");
}

void reset_interface_state_for_tests() {
  interface_data() = InterfaceStateData{};
  g_cancel_posted.store(false);
}
