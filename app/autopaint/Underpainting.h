// Underpainting: a fixed pipeline of adjustments (a colour scheme, hue /
// saturation / value, brightness / contrast, the smart blur and an edge
// effect that fades the border) that prepares a picture for auto-painting.
//
// Default variant: the first change saves a copy of the target's pixels
// (Pending, source 400 on); every later change restores that copy and runs
// the whole pipeline again with all the current settings; Apply
// (commit_underpainting) turns the result into one undo step (341) and
// Reset puts the copy back. Undo while Pending resets first. Anything that
// closes an undo step commits first (undo_entry_closing), and the
// availability update (tool changes, layer-command refreshes) commits when
// the target changed or the panel is blocked.
//
// Clone variant (the one this application makes, "AutoPaintingPresets"):
// changes wait until the document's flattened copy is rebuilt as the
// clone source; the rebuild runs the pipeline on that copy and commits it
// at once, after which the settings return to their defaults.
//
// The slider values live in 16.16 globals the palette's sliders are bound
// to (UnderpaintingSliders); the behaviour's settings are doubles.
// Presets are 'UPPS' named resources of the settings file: six big-endian
// doubles (48 bytes; a preset of another size is refused).
//
// The target is not owned: before a restore or a commit it must still be
// the current picture's canvas or one of its layers, otherwise the pending
// state is dropped (a layer deleted while Pending).
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "app/autopaint/ColorMatching.h"
#include "rip/GeometryTypes.h"
#include "rip/TilePictureRef.h"

class picture;
class canvas;

namespace bw::autopaint {

inline constexpr uint32_t kUnderpaintingPresetType = 0x55505053;  // 'UPPS'
inline constexpr size_t kUnderpaintingPresetBytes = 48;
inline constexpr int16_t kUndoUnderpainting = 341;
inline constexpr int16_t kDefaultColorSchemeMenu = 208;
inline constexpr int16_t kCloneColorSchemeMenu = 213;
inline constexpr int32_t kColorSchemeSlots = 7;
inline constexpr int32_t kFirstDocumentScheme = 9;
// The colour-scheme menu's fixed items: none and the seven schemes.
inline constexpr uint16_t kFixedColorSchemeItems = 8;

// The numeric sources of the palette.
inline constexpr int32_t kSourceUnderpaintingPalette = 399;
inline constexpr int32_t kSourceUnderpaintingLimbo = 400;
inline constexpr int32_t kSourceColorScheme = 401;
inline constexpr int32_t kSourceEdgeSlider = 421;
inline constexpr int32_t kSourceUnderpaintingStyle = 422;
inline constexpr int32_t kSourceAddPreset = 423;
inline constexpr int32_t kSourceDeletePreset = 424;
inline constexpr int32_t kSourceHue = 425;
inline constexpr int32_t kSourceSaturation = 426;
inline constexpr int32_t kSourceValue = 427;
inline constexpr int32_t kSourceContrast = 428;
inline constexpr int32_t kSourceBrightness = 429;

enum EdgeType : int32_t { kEdgeNone = 0, kEdgeRectangular = 1, kEdgeOval = 2, kEdgeJagged = 3 };

// Six doubles in this order, the order of the preset record too.
struct UnderpaintingSettings {
  double brightness = 50.0;
  double contrast = 50.0;
  double hue = 0.0;
  double saturation = 0.0;
  double value = 0.0;
  double smartBlur = 0.0;
};
inline constexpr UnderpaintingSettings kDefaultUnderpaintingSettings{};

// x x 100 rounded to the nearest integer, ties to even.
int32_t percent_of(double x);
int32_t percent_of_fixed(int32_t v);
// False only when all six give the same percent_of.
bool settings_differ(const UnderpaintingSettings& a, const UnderpaintingSettings& b);
void encode_underpainting_preset(const UnderpaintingSettings& s, uint8_t out[48]);
// False (nothing written) unless the record has 48 bytes.
bool decode_underpainting_preset(const uint8_t* data, size_t size, UnderpaintingSettings* s);

// The slider globals (16.16).
struct UnderpaintingSliders {
  int32_t smartBlur = 0;
  int32_t hue = 0;
  int32_t saturation = 0;
  int32_t value = 0;
  // 0 is neutral (50): the conversion both ways says so.
  int32_t contrast = 0;
  int32_t brightness = 0;
  int32_t edgeAmount = 0x4000;
  int32_t lastAppliedEdge = 0;
};
UnderpaintingSliders& underpainting_sliders();

// The behaviour's two-state generator (the jagged edge's).
struct EdgeRandom {
  uint32_t s1 = 0;
  uint32_t s2 = 0;
  EdgeRandom(uint32_t a, uint32_t b) : s1(a), s2(b) {}
  uint32_t next();
  // (hi - lo) x (v / 65535 in single precision) + lo.
  float between(float lo, float hi);
};

class Underpainting {
 public:
  Underpainting() = default;
  virtual ~Underpainting();
  Underpainting(const Underpainting&) = delete;
  Underpainting& operator=(const Underpainting&) = delete;

  TilePictureRef savedCopy;
};

class UnderpaintingBehavior : public Underpainting {
 public:
  UnderpaintingBehavior();
  virtual void Update() = 0;
  virtual void Process() = 0;
  virtual void UpdateIfChanged() = 0;

  bool busy = false;
  bool hasSavedCopy = false;
  UnderpaintingSettings current;
  int32_t edgeType = kEdgeNone;
  double edgeAmount = 0.25;
  int32_t colorScheme = 0;
  UnderpaintingSettings applied;
  bool targetIsLayer = false;
  bool blendInSelection = false;
  bool edgeKeepsSelection = false;
  bool edgeAreaRestored = true;
  QDRect workRect{0, 0, 0, 0};
  QDRect pictureRect{0, 0, 0, 0};
  QDRect processRect{0, 0, 0, 0};
  picture* target = nullptr;
  ColorStatistics colorSchemes[kColorSchemeSlots];
  EdgeRandom random{0, 0};
};

class UnderpaintingDefaultBehavior : public UnderpaintingBehavior {
 public:
  void Update() override;
  void Process() override;
  void UpdateIfChanged() override;
};

class UnderpaintingCloneBehavior : public UnderpaintingBehavior {
 public:
  void Update() override;
  void Process() override;
  void UpdateIfChanged() override;
};

class UnderpaintingUI {
 public:
  virtual ~UnderpaintingUI() = default;
  virtual void SelectStyle(int16_t index, const std::string& name);
  virtual int16_t GetColorSchemeMenu() = 0;
  virtual void RebuildColorSchemeMenu() {}

  int16_t edgeType = 0;
  int16_t lastEdgeType = 0;
  int16_t colorScheme = 0;
  int16_t lastColorScheme = 0;
};

class UnderpaintingDefaultUI : public UnderpaintingUI {
 public:
  int16_t GetColorSchemeMenu() override { return kDefaultColorSchemeMenu; }
  // The eight fixed items, then a separator and one item per open document
  // (scheme 9 on, in the order the schemes number them).
  void RebuildColorSchemeMenu() override;
};

class UnderpaintingCloneUI : public UnderpaintingUI {
 public:
  void SelectStyle(int16_t index, const std::string& name) override;
  int16_t GetColorSchemeMenu() override { return kCloneColorSchemeMenu; }
};

// Made on first use as the feature switch says; null when they could not
// be made.
UnderpaintingBehavior* GetUnderpaintingBehavior();
UnderpaintingUI* GetUnderpaintingUI();
void delete_underpainting_behavior();
void delete_underpainting_panel();

// The seven built-in colour schemes.
void init_color_schemes(UnderpaintingBehavior& b);

// --- Life cycle ---
void run_underpainting(UnderpaintingBehavior& b);
bool prepare_underpainting_target(UnderpaintingBehavior& b, canvas* document);
void commit_underpainting();
void reset_underpainting();
void underpainting_undo_hook();
void update_underpainting_availability();
void reset_underpainting_settings();
void refresh_underpainting_panel(bool notify);
void sync_underpainting_sliders(bool toBehaviour);

// --- The palette's commands ---
void set_smart_blur_value(int32_t v);
void set_underpainting_hue(int32_t v);
void set_underpainting_saturation(int32_t v);
void set_underpainting_value(int32_t v);
void set_underpainting_contrast(int32_t v);
void set_underpainting_brightness(int32_t v);
void set_edge_amount(int32_t v);
void set_edge_effect_type(int16_t t);
void set_underpainting_color_scheme(int16_t s);
void select_underpainting_style(int16_t index, const std::string& name, bool publish);
void add_underpainting_preset();
void delete_underpainting_preset();
void apply_underpainting_command();
void reset_underpainting_command();
void register_underpainting_commands();

// --- The pipeline ---
void process_underpainting(UnderpaintingBehavior& b);
void apply_color_scheme(UnderpaintingBehavior& b, picture* target, const QDRect& rect,
                        int32_t scheme, bool blendInSelection);
void apply_edge_effect(UnderpaintingBehavior& b, bool progress, bool keepSelection);
// The kept area's inset for an edge amount on a w x h picture, and the
// soften radius (pixels).
int32_t edge_inset(double amount, int32_t w, int32_t h);
int32_t edge_soften_radius(int32_t inset);
// The jagged outline of the rectangle {t, l, b, r}: 45 points (x, y), the
// last equal to the first, drawn from the generator.
struct OutlinePoint {
  double x = 0.0;
  double y = 0.0;
};
void jagged_outline(EdgeRandom& random, const QDRect& inner, int32_t amplitude,
                    OutlinePoint out[45]);
// The seed of the edge generator for an edge amount.
int32_t edge_seed(double amount);

// The document's flattened copy was rebuilt (the document model's call).
void underpainting_flattened_copy_rebuilt(canvas* document);
// The preset pop-up rebuilt from the 'UPPS' presets, the sliders published
// (start-up, a workspace switch).
void rebuild_underpainting_preset_menu();

void reset_underpainting_for_tests();

}  // namespace bw::autopaint
