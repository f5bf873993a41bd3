#include "app/views/DocumentPlacement.h"
#include "app/views/DocWindowSeams.h"

#include <cstdlib>

#include "app/document/view/ViewState.h"
#include "app/views/DocWindowFit.h"
#include "app/views/ScreenGeometry.h"
#include "platform/toolbox/display.h"
#include "platform/toolbox/window.h"

namespace bw::views {

namespace document_placement_detail {

namespace bp = bw::platform;

constexpr int32_t kDockedWithin = 2;
constexpr int32_t kToolboxWithin = 6;
constexpr int16_t kToolboxPalette = 1;
constexpr int16_t kPropertyBarPalette = 3;
constexpr int16_t kFirstSidePalette = 6;

// The shown palette's structure rectangle, or false.
bool palette_frame(int16_t id, bp::RegionRect* frame) {
  const auto find = doc_window_shell_services().palette_window;
  const bp::WindowRef window = find != nullptr ? find(id) : nullptr;
  if (window == nullptr) return false;
  *frame = window->bounds;
  frame->top -= bp::window_title_bar_height(window);
  return true;
}

bool near(int32_t a, int32_t b, int32_t within) {
  return std::abs(a - b) <= within;
}

}  // namespace document_placement_detail

bw::platform::RegionRect available_document_area() {
  namespace d = document_placement_detail;
  bw::platform::RegionRect area;
  if (current_edit_area() != nullptr) {
    const QDShortRect s = GetScreenGeometry().DisplayForCurrentDocument().bounds;
    area = bw::platform::RegionRect{s.left, s.top, s.right, s.bottom};
  } else {
    const auto& displays = bw::platform::Displays();
    if (!displays.empty()) area = displays[size_t(bw::platform::MainDisplayIndex())].work_area;
  }
  bw::platform::RegionRect bar;
  if (d::palette_frame(d::kPropertyBarPalette, &bar)) {
    if (d::near(bar.top, area.top, d::kDockedWithin))
      area.top = bar.bottom;
    else if (d::near(bar.bottom, area.bottom, d::kDockedWithin))
      area.bottom = bar.top;
  }
  if (auto margins = doc_window_shell_services().apply_desk_margins) margins(area);
  return area;
}

bw::platform::RegionRect cascade_from_palettes() {
  namespace d = document_placement_detail;
  bw::platform::RegionRect area = available_document_area();
  bw::platform::RegionRect frame;
  if (d::palette_frame(d::kToolboxPalette, &frame) &&
      d::near(frame.left, area.left, d::kToolboxWithin))
    area.left = frame.right;
  const auto count = doc_window_shell_services().palette_count;
  const int16_t end = count != nullptr ? count() : int16_t(0);
  // Each palette that moves the right edge may bring the next one of a
  // side-by-side stack within reach; a palette moves it once at most.
  for (bool moved = true; moved;) {
    moved = false;
    for (int16_t id = d::kFirstSidePalette; id < end; ++id) {
      if (!d::palette_frame(id, &frame) || frame.left >= area.right) continue;
      if (d::near(frame.right, area.right, d::kDockedWithin)) {
        area.right = frame.left;
        moved = true;
      }
    }
  }
  return area;
}

bw::platform::RegionRect new_document_window_area(bool legacy) {
  return legacy ? cascade_from_palettes() : available_document_area();
}

}  // namespace bw::views
