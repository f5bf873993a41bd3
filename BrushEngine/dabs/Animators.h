// Brush-control animators: the 16.16 factor (0..1.0) by which a live input of
// the stroke (speed, direction, pressure, wheel, tilt, bearing, rotation, the
// clone source's luminance or a random value) scales one brush control at a
// dab. The variant names the input per control (its "...-animator" byte), the
// behaviour flags the invert bit and the "direction-..." field the angle the
// "Angle" input is measured against.
//
// Threads: every kind but "Velocity" and "Random" is a pure read.
// "Velocity" moves one engine-wide value by at most 1/64 per evaluation and
// "Random" draws from the program's generator, both only outside parallel
// regions: inside one (any nesting level, whatever the team size) "Velocity"
// gives the rate-limited value from the state as it stood when the region
// began and "Random" the generator's next value, and neither moves anything,
// so results never depend on the thread count or on timing. Models that want
// the state to move per bristle take their factors on the main thread, in
// bristle order, before the region.
#pragma once

#include <cstdint>

struct stroke_segment;

// Animator kinds, as the variant file names them.
enum class AnimatorKind : int8_t {
  None = 1,
  Velocity = 2,
  Angle = 3,
  Pressure = 4,
  Wheel = 5,
  Tilt = 6,
  Bearing = 7,
  Rotation = 8,
  Clone = 9,
  Random = 10,
  Sequential = 11,
};

// Channels a caller animates; only the size channel changes the computation
// (bearing and rotation then give the smallest size at half a turn).
inline constexpr uint8_t kAnimatorChannelSize = 2;
inline constexpr uint8_t kAnimatorChannelDepth = 12;
inline constexpr uint8_t kAnimatorChannelVolume = 16;

// The velocity state after reset_velocity_animator, and its largest step.
inline constexpr int32_t kVelocityRest = 0x10000;
inline constexpr int32_t kVelocityStep = 0x400;

// The modes of evaluate_animator: "Angle" follows the control's direction in
// the normal mode and the stroke's direction in half or whole turns in the
// others; "Bearing" and "Rotation" count double in half turns and less the
// view's rotation in view turns (whole turns leave them as in the normal
// mode).
inline constexpr uint8_t kAnimatorModeNormal = 0;
inline constexpr uint8_t kAnimatorModeHalfTurns = 1;
inline constexpr uint8_t kAnimatorModeTurns = 2;
inline constexpr uint8_t kAnimatorModeViewTurns = 3;

// The factor in 16.16, always within 0..0x10000, inverted (0x10000 - v) when
// `invert` is non-zero, in one of the modes above. A null
// segment (or point) gives 1.0 for the kinds that read it. A kind outside
// the table, "None" and "Sequential" give 1.0.
int32_t evaluate_animator(int8_t kind, uint8_t invert, float direction_angle, uint8_t mode,
                          const stroke_segment* segment, uint8_t channel);

// Whether every evaluation of `kind` with the same arguments gives the same
// value and moves nothing, so that a caller evaluating it for many bristles
// of one point may evaluate it once. "Velocity" and "Random" move state;
// "Clone" is left out too, since it reads the clone source through the
// host's samplers, whose purity this area does not know.
bool animator_is_pure(int8_t kind);
// Back to 1.0: the classic stroke set-up calls it before the first dab.
void reset_velocity_animator();
// The velocity state (diagnostics and tests).
int32_t velocity_animator_state();

void reset_animators_for_tests();
