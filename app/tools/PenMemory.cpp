#include "app/tools/PenMemory.h"

#include <new>

#include "BrushEngine/EngineHost.h"
#include "app/brushes/BrushDabPreview.h"
#include "app/brushes/BrushLibraryFolders.h"
#include "app/brushes/CurrentBrush.h"
#include "app/document/model/CurrentFloater.h"
#include "app/services/StringTables.h"
#include "app/tools/BrushTool.h"
#include "app/tools/StrokeInput.h"
#include "app/tools/StrokePointFilter.h"
#include "app/tools/ToolChoice.h"
#include "app/tools/ToolHostSeams.h"
#include "app/tools/ToolManager.h"
#include "foundation/VXTablet.h"

namespace Quarn::Brushwerk::Tools {

namespace {

constexpr int16_t kBrushToolId = 1;
// The record keeps names in 64-byte length-prefixed strings.
constexpr size_t kMaxNameBytes = 63;

std::string Clipped(const std::string& name) {
  if (name.size() <= kMaxNameBytes) return name;
  size_t n = kMaxNameBytes;
  // Never cut a UTF-8 sequence in half.
  while (n > 0 && (uint8_t(name[n]) & 0xC0) == 0x80) --n;
  return name.substr(0, n);
}

int16_t DefaultSlot(uint8_t pointer_kind) {
  switch (pointer_kind) {
    case kPointerPenTip:
      return 1;
    case kPointerSecondPenTip:
      return 3;
    case kPointerEraserEnd:
      return 5;
    case kPointerSecondPenEraser:
      return 7;
    default:
      return 0;
  }
}

void SaveIntoCurrent() {
  PenMemoryState& s = pen_memory_state();
  if (s.current >= 0 && s.current < int32_t(s.pens.size()))
    save_pen_state(s.pens[size_t(s.current)]);
}

// Ends a running brush stroke at its last point, remembering it for the
// next pen.
void InterruptStroke() {
  PenMemoryState& s = pen_memory_state();
  BrushStrokeState& stroke = brush_stroke_state();
  if (!stroke.stroke_running) return;
  auto make_event = tool_view_services().event_for_current_view;
  if (make_event == nullptr) return;
  // The samples are 16.16 window coordinates; the event takes whole pixels.
  const DocEventPosition where{int32_t((int64_t(stroke.last_window.y) + 0x8000) >> 16),
                               int32_t((int64_t(stroke.last_window.x) + 0x8000) >> 16)};
  DocEventContext event;
  if (!make_event(where, &event)) return;
  s.interrupted_at = where;
  point_filter_flush();
  if (CTool* tool = get_current_tool_object()) tool->MouseUp(event);
  s.stroke_interrupted = true;
}

void ResumeStroke() {
  PenMemoryState& s = pen_memory_state();
  if (!s.stroke_interrupted) return;
  s.stroke_interrupted = false;
  auto make_event = tool_view_services().event_for_current_view;
  DocEventContext event;
  if (make_event == nullptr || !make_event(s.interrupted_at, &event)) return;
  if (CTool* tool = get_current_tool_object()) tool->MouseDown(event);
}

}  // namespace

PenMemoryState& pen_memory_state() {
  static PenMemoryState state;
  return state;
}

PenProximityReport pen_proximity_report(const TVXTabletProximity& proximity) {
  PenProximityReport r;
  r.word = (uint32_t(proximity.reserved) << 16) | (uint32_t(proximity.state) << 8) |
           proximity.pointerKind;
  r.unique_id[0] = proximity.vendorPointerType;
  r.unique_id[1] = proximity.pointerSerialNumber;
  return r;
}

void save_pen_state(PenRecord& record) {
  record.tool = get_current_tool_id();
  record.sub_tool = current_sub_tool();
  current_colours(&record.colour, &record.background);
  record.library = current_library_folder_name();
  record.category = Clipped(current_brush_category_name());
  record.variant = Clipped(current_variant_name());
}

void apply_pen_state(const PenRecord& record) {
  set_current_colours(record.colour, record.background);
  choose_tool(record.tool);
  select_sub_tool(record.sub_tool);
  if (record.tool == kBrushToolId && !record.category.empty())
    (void)set_current_brush(record.library, record.category, record.variant);
  ResumeStroke();
}

void tablet_proximity_changed(const PenProximityReport& report) {
  PenMemoryState& s = pen_memory_state();
  const uint8_t change = proximity_change(report.word);
  if (change == kProximityLeaving) {
    SaveIntoCurrent();
    return;
  }
  if (change != kProximityEntering) return;

  StrokeInput& input = get_stroke_input();
  build_pressure_table(input, false, input.pressure_scale, input.pressure_power);

  const uint8_t kind = proximity_pointer_kind(report.word);
  const int16_t slot = DefaultSlot(kind);
  if (slot == 0) {
    // A puck or another device: the previous pen keeps what is in use and
    // the tool stays.
    SaveIntoCurrent();
    s.current = -1;
    return;
  }
  auto same_end = [&](const PenRecord& r) {
    return proximity_pointer_kind(r.report_word) == kind && r.unique_id[0] == report.unique_id[0] &&
           r.unique_id[1] == report.unique_id[1];
  };
  if (s.current >= 0 && same_end(s.pens[size_t(s.current)])) return;

  brush_ghost_outdated();
  InterruptStroke();
  SaveIntoCurrent();
  s.current = -1;

  for (size_t i = 0; i < s.pens.size(); ++i) {
    if (same_end(s.pens[i])) {
      s.current = int32_t(i);
      apply_pen_state(s.pens[i]);
      return;
    }
  }
  if (int32_t(s.pens.size()) >= kMaxPenRecords) {
    // No record beyond the limit: this pen uses whatever is current, and a
    // stroke interrupted for it goes on.
    ResumeStroke();
    return;
  }

  PenRecord record;
  record.report_word = report.word;
  record.unique_id[0] = report.unique_id[0];
  record.unique_id[1] = report.unique_id[1];
  record.sub_tool = 0;
  current_colours(&record.colour, &record.background);
  bool apply = true;
  if (slot == 5) {
    record.tool = kEraserToolId;
  } else {
    record.tool = kBrushToolId;
    record.library = current_library_folder_name();
    record.category = Clipped(localized_string_or(kDefaultPenNamesTable, slot, "").ToStdString());
    record.variant =
        Clipped(localized_string_or(kDefaultPenNamesTable, int16_t(slot + 1), "").ToStdString());
    if (record.category.empty()) {
      save_pen_state(record);
      apply = false;
    }
  }
  try {
    s.pens.push_back(std::move(record));
  } catch (const std::bad_alloc&) {
    ResumeStroke();
    return;
  }
  s.current = int32_t(s.pens.size() - 1);
  if (apply)
    apply_pen_state(s.pens.back());
  else
    ResumeStroke();
}

void reset_pen_memory_for_tests() {
  pen_memory_state() = PenMemoryState{};
}

}  // namespace Quarn::Brushwerk::Tools
