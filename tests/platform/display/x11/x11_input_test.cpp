#include "platform/display/x11/x11_input.h"

#include <gtest/gtest.h>

#include "platform/toolbox/events.h"
#include "platform/toolbox/tablet.h"

namespace x11inputtest {

namespace x = bw::platform::x11;
namespace pf = bw::platform;

std::vector<x::ValuatorInfo> tablet_valuators() {
  return {{0, "Abs X", 0, 44704},     {1, "Abs Y", 0, 27940},     {2, "Abs Pressure", 0, 2047},
          {3, "Abs Tilt X", -64, 63}, {4, "Abs Tilt Y", -64, 63}, {5, "Abs Wheel", 0, 1023}};
}

// An XI2 device event's valuators as the server packs them (XISetMask's
// bit order): a bit per valuator, values only for the bits set. The test
// stays free of Xlib, whose names clash with the toolbox's in a batch.
x::ValuatorSample sample_of(std::initializer_list<std::pair<int, double>> set) {
  unsigned char mask[2] = {};
  double values[16] = {};
  int n = 0;
  for (auto [number, value] : set) {
    mask[number >> 3] |= uint8_t(1u << (number & 7));
    values[n++] = value;
  }
  return x::unpack_valuators(mask, 2, values);
}

TEST(PenTranslation, NormalisesThePensValuators) {
  x::PenDevice pen(11, "Wacom Intuos Pen stylus", tablet_valuators());
  ASSERT_TRUE(pen.is_pen());
  pf::PenPoint p = pen.take_sample(sample_of({{0, 100}, {2, 2047}, {3, -64}, {4, 63}}));
  EXPECT_EQ(p.pressure, 1.0f);
  EXPECT_EQ(p.tiltX, -1.0f);
  EXPECT_EQ(p.tiltY, 63 / 64.0f);
  // Only the pressure changes: the tilt keeps its last value.
  p = pen.take_sample(sample_of({{2, 0}}));
  EXPECT_EQ(p.pressure, 0.0f);
  EXPECT_EQ(p.tiltX, -1.0f);
  EXPECT_EQ(p.deviceID, 11);
  // Every tilt of the common range comes back exactly in the tablet's steps.
  for (int t = -64; t <= 63; ++t) EXPECT_EQ(x::tilt_fraction(t, -64, 63) * 64.0f, float(t));

  const pf::TabletProximityRecord in = pen.proximity(true);
  EXPECT_EQ(in.pointerType, 1);
  EXPECT_EQ(in.vendorID, 0);
  EXPECT_EQ(in.enterProximity, 1);
  EXPECT_EQ(in.capabilityMask, 0x400u | 0x800u | 0x1000u);
}

TEST(PenTranslation, ScalingTableAndDevicesThatAreNoPens) {
  struct Case {
    const char* what;
    float got, expected;
  };
  const Case cases[] = {
      {"pressure mid", x::unit_fraction(1023.5, 0, 2047), 0.5f},
      {"pressure below", x::unit_fraction(-5, 0, 2047), 0.0f},
      {"pressure over", x::unit_fraction(9000, 0, 2047), 1.0f},
      {"pressure empty range", x::unit_fraction(3, 5, 5), 0.0f},
      {"tilt other range low", x::tilt_fraction(-90, -90, 90), -1.0f},
      {"tilt other range middle", x::tilt_fraction(0, -90, 90), 0.0f},
      {"tilt other range high", x::tilt_fraction(90, -90, 90), 1.0f},
      {"wheel bottom", x::centred_fraction(0, 0, 1023), -1.0f},
      {"wheel top", x::centred_fraction(1023, 0, 1023), 1.0f},
      {"rotation end", x::unit_fraction(1799, 0, 1799), 1.0f},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;

  // The eraser end by its name, or by the tool type; capabilities from what
  // the device has.
  x::PenDevice eraser(12, "Wacom Intuos Pen eraser", {{2, "Abs Pressure", 0, 1023}});
  EXPECT_EQ(eraser.proximity(true).pointerType, 3);
  EXPECT_EQ(eraser.proximity(false).capabilityMask, 0x400u);
  EXPECT_EQ(
      x::PenDevice(13, "stylus", {{2, "Abs Pressure", 0, 1}}, true).proximity(true).pointerType, 3);
  // The XTest pointer has no pressure: it is a mouse.
  EXPECT_FALSE(x::PenDevice(4, "Virtual core XTEST pointer", {{0, "Rel X", -1, -1}}).is_pen());
}

TEST(KeyTranslation, KeysymsBecomeKeyCodesCharactersAndModifiers) {
  struct Case {
    uint32_t keysym;
    const char* text;
    uint8_t key_code, char_code;
  };
  const Case cases[] = {
      {'a', "a", 0, 'a'},
      {'Z', "Z", 6, 'Z'},
      {'1', "1", 18, '1'},
      {'!', "!", 18, '!'},
      {0x20, " ", pf::kSpaceBarKeyCode, ' '},
      {0xFF0D, "\r", 36, 13},
      {0xFF8D, "\r", 76, 3},
      {0xFF1B, "\x1b", 53, 27},
      {0xFF08, "\b", 51, 8},
      {0xFFFF, "\x7f", 117, 127},
      {0xFF51, "", 123, 28},
      {0xFF52, "", 126, 30},
      {0xFFBE, "", 122, 16},
      {0x00E9, "\xc3\xa9", x::kNoKeyCode, 0},
      // Ctrl-N types a control character; the command key names 'n'.
      {'n', "\x0e", 45, 'n'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(x::mac_key_code(c.keysym), c.key_code) << std::hex << c.keysym;
    EXPECT_EQ(x::mac_char_code(c.keysym, c.text), c.char_code) << std::hex << c.keysym;
  }
  EXPECT_EQ(x::mac_modifiers(1 | 4), pf::kModifierShift | pf::kModifierCommand);
  EXPECT_EQ(x::mac_modifiers(8 | 64 | 2),
            pf::kModifierOption | pf::kModifierControl | pf::kModifierCapsLock);
  EXPECT_EQ(x::mac_modifiers(16 | 256), 0u) << "num lock and the buttons are no modifiers";
}

// The server's 32-bit millisecond stamps land on the monotonic clock next to
// the time they are read, across the counter's wrap; a server on a clock of
// its own dates its input when it is read.
TEST(ServerTime, StampsAreSecondsOfTheMonotonicClock) {
  const double wrap = 4294967.296;  // 2^32 ms
  struct Case {
    uint32_t server_ms;
    double now, want;
  };
  const Case cases[] = {
      {1500, 1.6, 1.5},
      {uint32_t(1000 * 1000), 1000.004, 1000.0},
      // Read after the counter wrapped, stamped just before it.
      {4294967000u, wrap + 0.5, wrap - 0.296},
      // Stamped just after the wrap, read at once.
      {200, wrap + 0.25, wrap + 0.2},
      {2000, 5000.0, 5000.0},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(x::server_time_seconds(c.server_ms, c.now), c.want, 1e-6) << c.server_ms;
}

}  // namespace x11inputtest
