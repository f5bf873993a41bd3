// What the X11 display makes of the X server's input, kept apart from Xlib
// so that it is tested without a server: pen devices described by their
// valuators, their samples normalised into the pen points of
// platform/toolbox/tablet.h, and keys turned into the toolbox's key codes, character
// codes and modifiers.
//
// Pens. XInput2 reports a pen's motion on the master pointer with the pen's
// slave device as the source. A slave's valuators are found by their label:
// "Abs Pressure", "Abs Tilt X", "Abs Tilt Y", "Abs Wheel" and
// "Abs Rotation" (how the common tablet drivers label them); a slave with a
// pressure valuator is a pen. An event carries only the valuators that
// changed, so a pen keeps the last value of each. Normalising:
//   pressure  min ... max        -> 0 ... 1
//   tilt      -64 ... 63         -> divided by 64 (the tablet's steps come
//                                   back exactly as round(tilt x 64))
//             any other range    -> linearly, its middle at 0, to -1 ... 1
//   wheel     (tangential)       -> linearly, its middle at 0, to -1 ... 1
//   rotation  min ... max        -> 0 ... 1 of a turn
// The conversion to the packets' units is the tablet object's
// (foundation/VXTablet.cpp), not done here.
//
// Time. The server stamps input in milliseconds of its monotonic clock, cut
// to 32 bits; the toolbox dates events in seconds of the same clock. A stamp
// is placed in the 2^32 ms period nearest `now`; a server on another clock
// (more than a minute off) dates its input `now`.
//
// Keys. X keysyms map to the toolbox's virtual key codes (the table below:
// 36 Return, 48 Tab, 49 space, 51 Delete, 53 Escape, 123-126 the arrows ...)
// and to the classic character codes (28-31 the arrows, 8 backspace, 127
// forward delete ...). Ctrl is command, Alt option and Super control, as
// platform/toolbox/tablet.h says.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/toolbox/tablet.h"

namespace bw::platform::x11 {

// One valuator of a device as XIQueryDevice describes it.
struct ValuatorInfo {
  int32_t number = 0;
  std::string label;
  double min = 0, max = 0;
};

// The values one event carries: (valuator number, value) pairs.
using ValuatorSample = std::vector<std::pair<int32_t, double>>;
// Unpacks XInput2's valuator state: a bit per valuator in `mask` (mask_len
// bytes), and one value in `values` per bit set, in order.
ValuatorSample unpack_valuators(const unsigned char* mask, int32_t mask_len, const double* values);

class PenDevice {
 public:
  // A slave device; an eraser by its name ("eraser" in any case) or its
  // tool type (`eraser_tool`).
  PenDevice(int32_t id, std::string name, const std::vector<ValuatorInfo>& valuators,
            bool eraser_tool = false);

  int32_t id() const { return id_; }
  const std::string& name() const { return name_; }
  bool is_pen() const { return roles_[kPressure].number >= 0; }
  bool is_eraser() const { return eraser_; }

  // The pen point after this event's values (absent ones keep theirs).
  PenPoint take_sample(const ValuatorSample& values);
  // The proximity record of entering or leaving: pointer type 3 for an
  // eraser, 1 for a pen; capabilities 0x400 pressure, 0x800 tangential
  // (wheel), 0x1000 tilt or rotation. Vendor 0: there is no tablet driver
  // to ask on this platform.
  TabletProximityRecord proximity(bool entering) const;

  // Whether proximity was reported since the pen last left.
  bool in_proximity = false;

 private:
  enum Role { kPressure, kTiltX, kTiltY, kWheel, kRotation, kRoleCount };
  struct Axis {
    int32_t number = -1;
    double min = 0, max = 0;
  };
  int32_t id_;
  std::string name_;
  bool eraser_;
  Axis roles_[kRoleCount];
  PenPoint last_;
};

// A valuator's value as a fraction of its range: 0 ... 1.
float unit_fraction(double value, double min, double max);
// ... with the range's middle at 0: -1 ... 1.
float centred_fraction(double value, double min, double max);
float tilt_fraction(double value, double min, double max);

// The seconds of the monotonic clock at which the server stamped `server_ms`.
double server_time_seconds(uint32_t server_ms, double now_seconds);

// The virtual key code of a keysym; kNoKeyCode when the table has none.
inline constexpr uint8_t kNoKeyCode = 0xFF;
uint8_t mac_key_code(uint32_t keysym);
// The character code of a key event: the special keys' codes, else the
// typed text's single byte when it is ASCII (0 otherwise).
uint8_t mac_char_code(uint32_t keysym, const std::string& utf8);
// The kModifier... bits of an X modifier state (ShiftMask 1, LockMask 2,
// ControlMask 4, Mod1Mask 8 Alt, Mod4Mask 64 Super).
uint32_t mac_modifiers(uint32_t x_state);

}  // namespace bw::platform::x11
