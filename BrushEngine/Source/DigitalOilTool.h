// The digital-oil brush model (type code 21): a row of bristles across the
// brush, each carrying its own paint colour, amount and height. This file
// holds the model's per-stroke and per-point state: the oil settings, the
// bristle count, the animated size (held to 3 % change per point), the
// loading of the bristles (fresh colour, the colour mixer's profile, the
// dirty colours of the last stroke or the clone source) and the four
// per-bristle shape arrays built from the oil profile with noise jitter.
// Everything runs on the painting thread.
#pragma once

#include <array>
#include <cstdint>

#include "BrushEngine/Source/BitmapBrush.h"
#include "rip/ValueNoise.h"

inline constexpr int32_t kOilMaxBristles = 1650;
inline constexpr int32_t kOilProfileEntries = 100;

// Rounds halves away from zero.
int32_t round_half_away(float x);

// A stroke point as the model uses it.
struct OilPoint {
  float x = 0, y = 0;
  float pressure = 0;
  float tilt = 0;     // radians, 0 .. pi/2
  float bearing = 0;  // radians
};

class CDigitalOilTool : public CBitmapBrush {
 public:
  CDigitalOilTool(int8_t type_code, engine_context* context);

  void Attach(picture* target, picture* source, stroke_settings* settings) override;
  void EndStroke(IntRect* affected) override;
  EnginePixel GetPaintColor() override;
  void ReloadColor() override {}
  // Oil settings and the bristle count; the dirty colours are forgotten.
  void SetupRandom() override;
  // The animated angle, size, depth, pressure, wetness and opacity at `to`.
  void BeginSegment(const stroke_point* from, const stroke_point* to, uint8_t flag) override;
  // Records the stroke's first point.
  void PaintFirstPoint(const stroke_point* from, const stroke_point* to) override;

  void SetNoisePosition(int32_t value);
  void LoadOilSettings();
  void BuildProfiles();
  float BristleJitter(int32_t i) const;
  // Loads the bristles; `point` only with clone sampling and a clone source.
  void LoadPaint(const OilPoint* point);
  void SetupDepth();
  void ExpandColourProfile();
  void ReduceColourProfile();
  // A stroke's size moves at most 3 % per point once it runs.
  float LimitSizeChange(float previous, float wanted) const;
  // Dirty mode at the end of a stroke's last stamp: the colours are kept
  // for the next stroke and handed to the colour mixer.
  void SaveDirtyColours();

  int32_t count() const { return count_; }
  int32_t load() const { return load_; }
  int32_t capacity() const { return capacity_; }
  float blend() const { return blend_; }
  float trail_off_amount() const { return trail_off_amount_; }
  float viscosity() const { return viscosity_; }
  float size() const { return size_; }
  float opacity_factor() const { return opacity_factor_; }
  int32_t noise_position() const { return noise_position_; }
  uint8_t mirrored() const { return mirrored_; }
  bool first_point() const { return first_point_ != 0; }
  const OilPoint& current_point() const { return current_point_; }
  const std::array<EnginePixel, kOilMaxBristles>& colour() const { return colour_; }
  const std::array<int32_t, kOilMaxBristles>& amount() const { return amount_; }
  const std::array<float, kOilMaxBristles>& profile() const { return profile_; }
  const std::array<float, kOilMaxBristles>& edge_dryness() const { return edge_dryness_; }
  const std::array<float, kOilMaxBristles>& bristle_factor() const { return bristle_factor_; }
  const std::array<float, kOilMaxBristles>& edge_fade() const { return edge_fade_; }

 private:
  bool LoadCloneColours(const OilPoint* point, float radius);
  bool DrawsDepth() const;

  std::array<EnginePixel, kOilMaxBristles> colour_{};
  std::array<int32_t, kOilMaxBristles> amount_{};
  std::array<int32_t, kOilMaxBristles> depth_{};
  std::array<EnginePixel, kOilMaxBristles> colour_before_{};
  std::array<int32_t, kOilMaxBristles> amount_before_{};
  std::array<int32_t, kOilMaxBristles> depth_before_{};
  std::array<EnginePixel, kOilMaxBristles> dirty_colour_{};
  std::array<EnginePixel, kOilProfileEntries> mixer_profile_{};
  std::array<float, kOilMaxBristles> profile_{};
  std::array<float, kOilMaxBristles> edge_dryness_{};
  std::array<float, kOilMaxBristles> bristle_factor_{};
  std::array<float, kOilMaxBristles> edge_fade_{};

  int32_t count_ = 100;
  float count_f_ = 100;
  float clumpiness_ = 0.25f;
  uint8_t mirrored_ = 0;
  gCRandom noise_{0, 0};
  int32_t noise_position_ = 0;
  float size_ = 25, half_size_ = 12.5f;
  float trail_off_amount_ = 10000;
  uint8_t check_overlap_ = 0;
  OilPoint stroke_start_point_{}, current_point_{};
  uint8_t first_point_ = 0;
  uint8_t path_primed_ = 0;
  int32_t stamp_count_ = 0;
  int32_t load_ = 35000, capacity_ = 25000;
  float load_f_ = 35000;
  float wetness_ = 0.25f, viscosity_ = 200, trail_off_ = 1, blend_ = 2.5f, bristling_ = 1;
  float grain_factor_ = 0.5f, depth_factor_ = 1, depth_scale_ = 0, depth_scale_inverse_ = 0;
  float pressure_ = 1, opacity_factor_ = 1, angle_ = 0;
  uint8_t dirty_mode_ = 0, dirty_saved_ = 0;
};

// Null for any type code but 21.
CBrush* new_digital_oil_tool(int8_t type_code, engine_context* context);
