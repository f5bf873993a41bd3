#include "platform/display/x11/x11_input.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace bw::platform::x11 {
namespace {

struct KeyRow {
  uint32_t keysym;
  uint8_t key_code;
  uint8_t char_code;  // 0: from the typed text
};

// X keysyms (X11/keysymdef.h) to virtual key codes and character codes.
constexpr KeyRow kKeys[] = {
    {0xFF0D, 36, 13},    // Return
    {0xFF09, 48, 9},     // Tab
    {0x0020, 49, 32},    // space
    {0xFF08, 51, 8},     // BackSpace: the Delete key
    {0xFF1B, 53, 27},    // Escape
    {0xFFFF, 117, 127},  // Delete: forward delete
    {0xFF8D, 76, 3},     // KP_Enter
    {0xFF6A, 114, 5},    // Help
    {0xFF50, 115, 1},    // Home
    {0xFF57, 119, 4},    // End
    {0xFF55, 116, 11},   // Prior (page up)
    {0xFF56, 121, 12},   // Next (page down)
    {0xFF51, 123, 28},   // Left
    {0xFF53, 124, 29},   // Right
    {0xFF54, 125, 31},   // Down
    {0xFF52, 126, 30},   // Up
    {0xFFBE, 122, 16},   // F1
    {0xFFBF, 120, 16},   // F2
    {0xFFC0, 99, 16},    // F3
    {0xFFC1, 118, 16},   // F4
    {0xFFC2, 96, 16},    // F5
    {0xFFC3, 97, 16},    // F6
    {0xFFC4, 98, 16},    // F7
    {0xFFC5, 100, 16},   // F8
    {0xFFC6, 101, 16},   // F9
    {0xFFC7, 109, 16},   // F10
    {0xFFC8, 103, 16},   // F11
    {0xFFC9, 111, 16},   // F12
    {0xFFE1, 56, 0},     // Shift_L
    {0xFFE2, 60, 0},     // Shift_R
    {0xFFE5, 57, 0},     // Caps_Lock
    {0xFFE3, 55, 0},     // Control_L: command
    {0xFFE4, 54, 0},     // Control_R
    {0xFFE9, 58, 0},     // Alt_L: option
    {0xFFEA, 61, 0},     // Alt_R
    {0xFFEB, 59, 0},     // Super_L: control
    {0xFFEC, 62, 0},     // Super_R
    {0xFFAA, 67, 0},     // KP_Multiply
    {0xFFAB, 69, 0},     // KP_Add
    {0xFFAD, 78, 0},     // KP_Subtract
    {0xFFAE, 65, 0},     // KP_Decimal
    {0xFFAF, 75, 0},     // KP_Divide
    {0xFFBD, 81, 0},     // KP_Equal
    {0xFFB0, 82, 0},     // KP_0
    {0xFFB1, 83, 0},    {0xFFB2, 84, 0}, {0xFFB3, 85, 0}, {0xFFB4, 86, 0}, {0xFFB5, 87, 0},
    {0xFFB6, 88, 0},    {0xFFB7, 89, 0}, {0xFFB8, 91, 0}, {0xFFB9, 92, 0},  // KP_9
};

// The ANSI layout's key codes of the letters a-z and the digits 0-9.
constexpr uint8_t kLetterCodes[26] = {0,  11, 8,  2,  14, 3, 5,  4,  34, 38, 40, 37, 46,
                                      45, 31, 35, 12, 15, 1, 17, 32, 9,  13, 7,  16, 6};
constexpr uint8_t kDigitCodes[10] = {29, 18, 19, 20, 21, 23, 22, 26, 28, 25};

struct Punctuation {
  char c;
  uint8_t key_code;
};
// Both characters of a key share its code.
constexpr Punctuation kPunctuation[] = {
    {'-', 27},  {'_', 27}, {'=', 24}, {'+', 24}, {'[', 33},  {'{', 33}, {']', 30}, {'}', 30},
    {'\\', 42}, {'|', 42}, {';', 41}, {':', 41}, {'\'', 39}, {'"', 39}, {',', 43}, {'<', 43},
    {'.', 47},  {'>', 47}, {'/', 44}, {'?', 44}, {'`', 50},  {'~', 50}, {'!', 18}, {'@', 19},
    {'#', 20},  {'$', 21}, {'%', 23}, {'^', 22}, {'&', 26},  {'*', 28}, {'(', 25}, {')', 29},
};

bool contains_eraser(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return name.find("eraser") != std::string::npos;
}

double fraction(double value, double min, double max) {
  if (!(max > min)) return 0;
  return std::clamp((value - min) / (max - min), 0.0, 1.0);
}

}  // namespace

ValuatorSample unpack_valuators(const unsigned char* mask, int32_t mask_len, const double* values) {
  ValuatorSample out;
  if (mask == nullptr || values == nullptr) return out;
  for (int32_t bit = 0; bit < mask_len * 8; ++bit)
    if (mask[bit >> 3] & (1u << (bit & 7))) out.emplace_back(bit, *values++);
  return out;
}

float unit_fraction(double value, double min, double max) {
  return float(fraction(value, min, max));
}

float centred_fraction(double value, double min, double max) {
  if (!(max > min)) return 0;
  const double half = (max - min) / 2;
  return float(std::clamp((value - (min + half)) / half, -1.0, 1.0));
}

float tilt_fraction(double value, double min, double max) {
  // The common tablets' range is a power of two each way, so the tablet's
  // steps come back exactly.
  if (min == -64 && max == 63) return float(std::clamp(std::round(value), -64.0, 63.0) / 64.0);
  return centred_fraction(value, min, max);
}

PenDevice::PenDevice(int32_t id, std::string name, const std::vector<ValuatorInfo>& valuators,
                     bool eraser_tool)
    : id_(id), name_(std::move(name)), eraser_(eraser_tool || contains_eraser(name_)) {
  static const char* const kLabels[kRoleCount] = {"Abs Pressure", "Abs Tilt X", "Abs Tilt Y",
                                                  "Abs Wheel", "Abs Rotation"};
  for (const ValuatorInfo& v : valuators)
    for (int r = 0; r < kRoleCount; ++r)
      if (v.label == kLabels[r] && roles_[r].number < 0) roles_[r] = {v.number, v.min, v.max};
  last_.deviceID = uint16_t(id_);
}

PenPoint PenDevice::take_sample(const ValuatorSample& values) {
  for (const auto& [number, value] : values) {
    if (number == roles_[kPressure].number)
      last_.pressure = unit_fraction(value, roles_[kPressure].min, roles_[kPressure].max);
    if (number == roles_[kTiltX].number)
      last_.tiltX = tilt_fraction(value, roles_[kTiltX].min, roles_[kTiltX].max);
    if (number == roles_[kTiltY].number)
      last_.tiltY = tilt_fraction(value, roles_[kTiltY].min, roles_[kTiltY].max);
    if (number == roles_[kWheel].number)
      last_.wheel = centred_fraction(value, roles_[kWheel].min, roles_[kWheel].max);
    if (number == roles_[kRotation].number)
      last_.rotation = unit_fraction(value, roles_[kRotation].min, roles_[kRotation].max);
  }
  return last_;
}

TabletProximityRecord PenDevice::proximity(bool entering) const {
  TabletProximityRecord r;
  r.vendorID = 0;
  r.deviceID = uint16_t(id_);
  r.pointerID = uint16_t(id_);
  r.uniqueID = uint64_t(id_);
  r.pointerType = eraser_ ? 3 : 1;
  r.enterProximity = entering ? 1 : 0;
  if (roles_[kPressure].number >= 0) r.capabilityMask |= 0x400;
  if (roles_[kWheel].number >= 0) r.capabilityMask |= 0x800;
  if (roles_[kTiltX].number >= 0 || roles_[kTiltY].number >= 0 || roles_[kRotation].number >= 0)
    r.capabilityMask |= 0x1000;
  return r;
}

uint8_t mac_key_code(uint32_t keysym) {
  for (const KeyRow& k : kKeys)
    if (k.keysym == keysym) return k.key_code;
  if (keysym >= 'a' && keysym <= 'z') return kLetterCodes[keysym - 'a'];
  if (keysym >= 'A' && keysym <= 'Z') return kLetterCodes[keysym - 'A'];
  if (keysym >= '0' && keysym <= '9') return kDigitCodes[keysym - '0'];
  for (const Punctuation& p : kPunctuation)
    if (uint32_t(uint8_t(p.c)) == keysym) return p.key_code;
  return kNoKeyCode;
}

uint8_t mac_char_code(uint32_t keysym, const std::string& utf8) {
  for (const KeyRow& k : kKeys)
    if (k.keysym == keysym && k.char_code != 0) return k.char_code;
  // With Ctrl (command) held the input method types a control character;
  // a command key names its key's own character, as the menus' key
  // equivalents expect.
  if (keysym >= 0x20 && keysym < 0x7F && (utf8.empty() || uint8_t(utf8[0]) < 0x20))
    return uint8_t(keysym);
  if (utf8.size() == 1 && uint8_t(utf8[0]) < 0x80) return uint8_t(utf8[0]);
  return 0;
}

double server_time_seconds(uint32_t server_ms, double now_seconds) {
  constexpr int64_t kPeriod = int64_t(1) << 32;
  const int64_t now_ms = int64_t(std::floor(now_seconds * 1000.0));
  int64_t ms = (now_ms - (now_ms % kPeriod)) + int64_t(server_ms);
  if (ms > now_ms + kPeriod / 2) ms -= kPeriod;
  if (ms < now_ms - kPeriod / 2) ms += kPeriod;
  constexpr int64_t kOtherClockMs = int64_t(60) * 1000;  // a minute off: another clock
  if (std::abs(ms - now_ms) > kOtherClockMs) return now_seconds;
  return double(ms) / 1000.0;
}

uint32_t mac_modifiers(uint32_t x_state) {
  uint32_t m = 0;
  if (x_state & 1) m |= kModifierShift;
  if (x_state & 2) m |= kModifierCapsLock;
  if (x_state & 4) m |= kModifierCommand;
  if (x_state & 8) m |= kModifierOption;
  if (x_state & 64) m |= kModifierControl;
  return m;
}

}  // namespace bw::platform::x11
