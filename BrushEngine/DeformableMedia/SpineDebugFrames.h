// A spine debug sink that draws each frame into an offscreen surface and
// writes it as a numbered PNG file ("spine-000001.png", ...) into a folder.
// The program installs one at start-up when the environment variable
// BRUSHWERK_SPINE_FRAMES names a folder; otherwise no sink is installed and
// nothing is drawn.
//
// Lines are drawn with their width (a pixel is covered when its centre lies
// within half the width of a segment), ellipses filled; colours are painted
// opaque over white, alpha blended. Runs on the stroke's thread, as the view.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "BrushEngine/DeformableMedia/SpineDebugView.h"

namespace bw::platform {
class Surface;
}

class SpineDebugFrameWriter : public SpineDebugSink {
 public:
  explicit SpineDebugFrameWriter(std::string folder);
  ~SpineDebugFrameWriter() override;

  void Open(int32_t size) override;
  void BeginFrame() override;
  void Polyline(const std::vector<SpineDebugPoint>& points, const SpineDebugColour& colour,
                double width) override;
  void Ellipse(SpineDebugPoint centre, double width, double height, double angle,
               const SpineDebugColour& colour) override;
  void EndFrame(int32_t x, int32_t y) override;

  // The frames written so far, and the path of the next one.
  int32_t frames_written() const { return frames_; }
  std::string frame_path(int32_t number) const;
  // The surface of the frame being drawn (null before Open).
  const bw::platform::Surface* surface() const { return surface_.get(); }

 private:
  void Cover(int32_t x, int32_t y, const SpineDebugColour& colour);

  std::string folder_;
  int32_t size_ = 0;
  int32_t frames_ = 0;
  std::unique_ptr<bw::platform::Surface> surface_;
};

// Installs a frame writer into the folder named by BRUSHWERK_SPINE_FRAMES
// when that is set and the folder exists or can be made; nothing otherwise.
void install_spine_debug_frames_from_environment();
