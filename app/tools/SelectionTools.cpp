#include "app/tools/SelectionTools.h"

#include <algorithm>

#include "app/tools/DocEventContext.h"
#include "app/tools/SelectionToolRules.h"

namespace Quarn::Brushwerk::Tools {

namespace {

constexpr uint32_t kSelectionModifierMask = 0x1B00;

struct CropBlink {
  bool second = false;
  uint32_t last_switch = 0;
  bool started = false;
};
CropBlink& crop_blink() {
  static CropBlink state;
  return state;
}

// 0 before or on the low edge band, 1 between, 2 on the high edge band.
int Band(int32_t p, int32_t low, int32_t high, int32_t t) {
  if (p >= low - t && p <= low + t) return 0;
  if (p >= high - t && p <= high + t) return 2;
  return 1;
}

}  // namespace

int16_t plain_click_combine_mode(int16_t setting) {
  return int16_t(2 - std::clamp<int16_t>(setting, 0, 2));
}

int16_t marquee_tool_mode(uint32_t modifiers, int16_t setting, bool event_delegate) {
  const uint32_t m = modifiers & kSelectionModifierMask;
  if (m == kModifierCommand || m == (kModifierCommand | kModifierShift) ||
      m == (kModifierCommand | kModifierOption))
    return event_delegate ? plain_click_combine_mode(setting) : kSelectTemporary;
  if (m == kModifierShift) return kCombineAdd;
  if (m == kModifierOption) return kCombineSubtract;
  if (m == (kModifierShift | kModifierOption)) return kSelectSampleColour;
  return plain_click_combine_mode(setting);
}

int16_t magic_wand_mode(uint32_t modifiers, int16_t setting) {
  const uint32_t m = modifiers & kSelectionModifierMask;
  if (m == kModifierCommand || m == (kModifierCommand | kModifierOption)) return kWandTemporary;
  if (m == kModifierShift) return kCombineAdd;
  if (m == kModifierOption) return kCombineSubtract;
  if (m == (kModifierShift | kModifierOption)) return kWandSampleRectangle;
  return plain_click_combine_mode(setting);
}

int16_t hit_test_crop_rectangle(const QDRect& r, int32_t t, int32_t x, int32_t y) {
  if (r.right <= r.left || r.bottom <= r.top) return 0;
  if (x < r.left - t || x > r.right + t || y < r.top - t || y > r.bottom + t) return 0;
  static constexpr int16_t kHits[3][3] = {{1, 2, 3}, {8, 9, 4}, {7, 6, 5}};
  return kHits[Band(y, r.top, r.bottom, t)][Band(x, r.left, r.right, t)];
}

int16_t crop_handle_cursor(int16_t hit) {
  static constexpr int16_t kCursors[9] = {0, 117, 119, 116, 118, 121, 119, 120, 118};
  return hit >= 1 && hit <= 8 ? kCursors[hit] : 0;
}

WandSample wand_sample_rectangle(int16_t anchor_h, int16_t anchor_v, int16_t h, int16_t v,
                                 const QDRect& source) {
  WandSample out;
  const int16_t left = std::min(anchor_h, h), right = std::max(anchor_h, h);
  const int16_t top = std::min(anchor_v, v), bottom = std::max(anchor_v, v);
  if (right - left < kWandMinimumSample && bottom - top < kWandMinimumSample) {
    out.rect = source;
    return out;
  }
  out.rect.left = std::clamp(left, source.left, source.right);
  out.rect.right = std::clamp(right, source.left, source.right);
  out.rect.top = std::clamp(top, source.top, source.bottom);
  out.rect.bottom = std::clamp(bottom, source.top, source.bottom);
  out.use_rectangle = true;
  return out;
}

int16_t crop_inside_cursor(uint32_t now_ticks) {
  CropBlink& b = crop_blink();
  if (!b.started) {
    b.started = true;
    b.last_switch = now_ticks;
  } else if (now_ticks - b.last_switch >= kCropBlinkTicks) {
    b.second = !b.second;
    b.last_switch = now_ticks;
  }
  return b.second ? kCursorCropInsideB : kCursorCropInsideA;
}

void reset_selection_tools_for_tests() {
  crop_blink() = CropBlink{};
  set_scratch_document(nullptr);
}

}  // namespace Quarn::Brushwerk::Tools
