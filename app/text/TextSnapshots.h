// Snapshots of a text layer's state that undo, redo and script playback
// exchange with the layer: every attribute (undo kind 11), or the baseline
// curve and its origin (undo kind 12). A swap gives the layer the saved
// state and keeps the state it had, so one swap serves both directions.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

class CFont;
class text_cruiser;

// The fields in the order of the "text_parameter_change" payload, the font
// held as a pointer instead of a name.
struct TextAttributeSnapshot {
  text_cruiser* layer = nullptr;
  float origin_x = 0.0f;
  float origin_y = 0.0f;
  CFont* font = nullptr;
  int32_t alignment = 0;
  float pointSize = 0.0f;
  float aspect = 0.0f;
  float angle = 0.0f;
  float slant = 0.0f;
  float tracking = 0.0f;
  float leading = 0.0f;
  int32_t shadowState = 0;
  int32_t curveStyle = 0;
  float centering = 0.0f;
  uint32_t textColor = 0;
  float opacity = 0.0f;
  int16_t compositeMethod = 0;
  float blur = 0.0f;
  int32_t directionalBlur = 0;
  float blurDirection = 0.0f;
  uint32_t shadowColor = 0;
  float shadowOpacity = 0.0f;
  int16_t shadowCompositeMethod = 0;
  float shadowBlur = 0.0f;
  int32_t shadowDirectionalBlur = 0;
  float shadowBlurDirection = 0.0f;
  float shadow_offset_x = 0.0f;
  float shadow_offset_y = 0.0f;
};

struct TextCurveSnapshot {
  text_cruiser* layer = nullptr;
  // The baseline's stored (big-endian) form; none when it could not be had.
  bool has_block = false;
  std::vector<uint8_t> block;
  float origin_x = 0.0f;
  float origin_y = 0.0f;
};

void take_text_attribute_snapshot(text_cruiser* layer, TextAttributeSnapshot* snapshot);
// The caller redraws and refreshes the layer afterwards.
void swap_text_attribute_snapshot(text_cruiser* layer, TextAttributeSnapshot* snapshot);
// Without memory for the block the snapshot keeps none and nothing else.
void take_text_curve_snapshot(text_cruiser* layer, TextCurveSnapshot* snapshot);
// Nothing for a snapshot without a block, or when the layer's current
// curve cannot be kept (no memory) or the block is refused.
void swap_text_curve_snapshot(text_cruiser* layer, TextCurveSnapshot* snapshot);

// The undo engine's call as it starts (true) and ends (false) restoring a
// picture: text layers need nothing then.
void text_undo_hook(void* picture, bool flag);
