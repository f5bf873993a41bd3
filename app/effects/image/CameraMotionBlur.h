// Camera Motion Blur: the current paint target smeared along a motion path
// the user draws on the document while the effect's dialog (402) is up, as
// if the camera had moved along it during the exposure. Every output pixel
// is the mean of the source sampled at every point of the path, the path
// shifted so that its bias point lies on the pixel. Reached from
// "MenuFocus|Camera_Motion_Blur" (entry point "camera_motion_blur_command")
// and from the "path_blur" script command (record type 259).
//
// The path and the bias live for the run of the application: a press on the
// document while the dialog is up draws a new path (at most 500 points),
// and a replayed record makes its path and bias the current ones.
//
// Three modes, chosen by the target: a layer that carries transparency (and
// the preserve-transparency option off) is blurred weighted by opacity, so
// colour spreads into empty pixels and the layer grows by the path's extent;
// a mask channel has its samples blurred; anything else has its colour
// blurred and keeps its top byte.
//
// The result is built in a scratch picture and copied back only after the
// last row, so every sample reads the unchanged source. A failed or
// cancelled run undoes itself and records nothing; a successful one records
// itself once (also when played back).
//
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "app/services/Status.h"
#include "rip/GeometryTypes.h"

namespace fximage {

// 16.16 picture coordinates.
struct PathPoint {
  int32_t x = 0;
  int32_t y = 0;
};

inline constexpr int32_t kMaxBlurPathPoints = 500;
// A stored path is 8 bytes a point; a record that says more than the path
// can hold, or a size that is not whole points, is refused.
inline constexpr int32_t kMaxBlurPathBytes = 8 * kMaxBlurPathPoints;

struct PathBlurSettings {
  std::vector<PathPoint> path{PathPoint{}};
  double bias = 0.1;
};
PathBlurSettings& path_blur_settings();

// The path point that lies on the output pixel.
int32_t path_blur_bias_index(int32_t count, double bias);

// Draws a path from pointer samples. A sample is accepted when enough time
// or distance lies between it and the last accepted one; the first one
// accepted after the press restarts the path at the press point. Each
// accepted sample but the newest is smoothed with its raw neighbours when it
// lies near the chord between them, so the path lags one sample behind the
// pointer until the release appends the newest one. A click without a drag
// leaves the press point alone as the path. The path keeps at most
// kMaxBlurPathPoints points; later samples are dropped.
class BlurPathTracker {
 public:
  explicit BlurPathTracker(std::vector<PathPoint>* path) : path_(path) {}
  // `at` in 16.16 picture coordinates; `pixel_h`, `pixel_v` the rounded
  // view pixel; `ticks` the sample's time.
  void press(PathPoint at, int32_t pixel_h, int32_t pixel_v, uint32_t ticks);
  void offer(PathPoint at, int32_t pixel_h, int32_t pixel_v, uint32_t ticks);
  void release();

 private:
  void append(PathPoint p);
  std::vector<PathPoint>* path_;
  PathPoint ring_[4]{};
  int32_t write_ = 0;
  int32_t count_ = 0;
  int32_t last_h_ = 0, last_v_ = 0;
  uint32_t last_ticks_ = 0;
};

// The path as stored in a record (big-endian x, y words) and back. The
// unpacking refuses (false, the path unchanged) a size of no whole points,
// of none, or of more than the path holds.
std::vector<uint8_t> pack_blur_path(const std::vector<PathPoint>& path);
bool unpack_blur_path(const uint8_t* bytes, int32_t size, std::vector<PathPoint>* path);

// The effect on the current target with the current path and bias;
// `interactive` shows the dialog first.
Status run_path_blur(bool interactive);

// The entry point and the script command.
void register_camera_motion_blur();

void reset_camera_motion_blur_for_tests();

}  // namespace fximage
