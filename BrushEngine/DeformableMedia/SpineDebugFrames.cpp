#include "BrushEngine/DeformableMedia/SpineDebugFrames.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/toolbox/surface.h"

namespace {

uint8_t SpineFrameChannel(float over, uint8_t under, float alpha) {
  const float v = std::clamp(over, 0.0f, 1.0f) * 255.0f * alpha + float(under) * (1.0f - alpha);
  return uint8_t(std::lround(std::clamp(v, 0.0f, 255.0f)));
}

// Squared distance from p to the segment a-b.
double SpineFrameSegmentDistance2(const SpineDebugPoint& p, const SpineDebugPoint& a,
                                  const SpineDebugPoint& b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double length2 = dx * dx + dy * dy;
  double t = length2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  const double ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
  return ex * ex + ey * ey;
}

SpineDebugFrameWriter& SpineFrameWriterFromEnvironment(const std::string& folder) {
  static SpineDebugFrameWriter writer(folder);
  return writer;
}

}  // namespace

SpineDebugFrameWriter::SpineDebugFrameWriter(std::string folder) : folder_(std::move(folder)) {}
SpineDebugFrameWriter::~SpineDebugFrameWriter() = default;

void SpineDebugFrameWriter::Open(int32_t size) {
  size_ = std::clamp(size, 1, 4096);
  surface_ = std::make_unique<bw::platform::Surface>(size_, size_);
}

void SpineDebugFrameWriter::BeginFrame() {
  if (surface_ == nullptr) Open(size_ > 0 ? size_ : 64);
  std::fill(surface_->pixels(), surface_->pixels() + size_t(size_) * size_t(size_), 0x00FFFFFFu);
}

void SpineDebugFrameWriter::Cover(int32_t x, int32_t y, const SpineDebugColour& colour) {
  if (x < 0 || y < 0 || x >= size_ || y >= size_) return;
  uint32_t& p = surface_->pixels()[size_t(y) * size_t(size_) + size_t(x)];
  const float a = std::clamp(colour.a, 0.0f, 1.0f);
  const uint8_t r = SpineFrameChannel(colour.r, uint8_t(p >> 16), a);
  const uint8_t g = SpineFrameChannel(colour.g, uint8_t(p >> 8), a);
  const uint8_t b = SpineFrameChannel(colour.b, uint8_t(p), a);
  p = (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
}

void SpineDebugFrameWriter::Polyline(const std::vector<SpineDebugPoint>& points,
                                     const SpineDebugColour& colour, double width) {
  if (surface_ == nullptr || points.empty()) return;
  const double half = std::max(width, 1.0) / 2.0;
  double left = points[0].x, right = left, top = points[0].y, bottom = top;
  for (const SpineDebugPoint& q : points) {
    left = std::min(left, q.x), right = std::max(right, q.x);
    top = std::min(top, q.y), bottom = std::max(bottom, q.y);
  }
  const int32_t x0 = std::max(0, int32_t(std::floor(left - half)));
  const int32_t x1 = std::min(size_ - 1, int32_t(std::ceil(right + half)));
  const int32_t y0 = std::max(0, int32_t(std::floor(top - half)));
  const int32_t y1 = std::min(size_ - 1, int32_t(std::ceil(bottom + half)));
  for (int32_t y = y0; y <= y1; ++y)
    for (int32_t x = x0; x <= x1; ++x) {
      const SpineDebugPoint c{x + 0.5, y + 0.5};
      bool covered =
          points.size() == 1 && SpineFrameSegmentDistance2(c, points[0], points[0]) <= half * half;
      for (size_t i = 1; !covered && i < points.size(); ++i)
        covered = SpineFrameSegmentDistance2(c, points[i - 1], points[i]) <= half * half;
      if (covered) Cover(x, y, colour);
    }
}

void SpineDebugFrameWriter::Ellipse(SpineDebugPoint centre, double width, double height,
                                    double angle, const SpineDebugColour& colour) {
  if (surface_ == nullptr || !(width > 0) || !(height > 0)) return;
  const double rx = width / 2, ry = height / 2, reach = std::max(rx, ry);
  const double cs = std::cos(angle), sn = std::sin(angle);
  const int32_t x0 = std::max(0, int32_t(std::floor(centre.x - reach)));
  const int32_t x1 = std::min(size_ - 1, int32_t(std::ceil(centre.x + reach)));
  const int32_t y0 = std::max(0, int32_t(std::floor(centre.y - reach)));
  const int32_t y1 = std::min(size_ - 1, int32_t(std::ceil(centre.y + reach)));
  for (int32_t y = y0; y <= y1; ++y)
    for (int32_t x = x0; x <= x1; ++x) {
      const double dx = x + 0.5 - centre.x, dy = y + 0.5 - centre.y;
      const double u = (dx * cs + dy * sn) / rx, v = (-dx * sn + dy * cs) / ry;
      if (u * u + v * v <= 1.0) Cover(x, y, colour);
    }
}

std::string SpineDebugFrameWriter::frame_path(int32_t number) const {
  char name[32];
  std::snprintf(name, sizeof name, "spine-%06d.png", int(number));
  return folder_ + "/" + name;
}

void SpineDebugFrameWriter::EndFrame(int32_t, int32_t) {
  if (surface_ == nullptr) return;
  // A frame that cannot be written is dropped; the painting goes on.
  if (surface_->WritePng(frame_path(frames_ + 1))) ++frames_;
}

void install_spine_debug_frames_from_environment() {
  const char* folder = std::getenv("BRUSHWERK_SPINE_FRAMES");
  if (folder == nullptr || folder[0] == '\0') return;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (!std::filesystem::is_directory(folder, error)) return;
  set_spine_debug_sink(&SpineFrameWriterFromEnvironment(folder));
}
