// Per-pen tool memory: every pen end a tablet reports (the tip and the
// eraser of each pen, told apart by the pen's unique id) keeps the tool,
// sub-tool, brush and colours last used with it. A pen end entering
// proximity brings its settings back; leaving stores what is in use for it.
// An end seen for the first time starts with the eraser (the eraser end) or
// a default brush named in string table 29.
//
// A brush stroke running when another pen end arrives is ended and begun
// again at its last point with the new pen's settings.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/tools/DocEventContext.h"
#include "platform/os/seams.h"

struct TVXTabletProximity;

namespace Quarn::Brushwerk::Tools {

// The proximity report: byte 2 of the first word (bits 8-15) is the change
// (1 entering, 2 leaving), byte 3 (bits 0-7) the pointer kind (1 pen tip,
// 2 eraser end, 5 and 6 the ends of the second pen class, others pucks and
// other devices); then the pointer's unique id.
struct PenProximityReport {
  uint32_t word = 0;
  uint32_t unique_id[2] = {0, 0};
};
// The driver's pointer kinds this memory keeps pens for (byte 3 of the
// report word); every other kind is a puck or another device.
enum PointerKind : uint8_t {
  kPointerPenTip = 1,
  kPointerEraserEnd = 2,
  kPointerSecondPenTip = 5,
  kPointerSecondPenEraser = 6,
};
inline constexpr uint8_t kProximityEntering = 1;
inline constexpr uint8_t kProximityLeaving = 2;
inline uint8_t proximity_change(uint32_t word) {
  return uint8_t(word >> 8);
}
inline uint8_t proximity_pointer_kind(uint32_t word) {
  return uint8_t(word);
}
// The report of the foundation tablet's proximity record (the tool serial
// is the unique id's low word).
PenProximityReport pen_proximity_report(const TVXTabletProximity& proximity);

inline constexpr int32_t kMaxPenRecords = 100;
inline constexpr int16_t kDefaultPenNamesTable = 29;
inline constexpr int16_t kEraserToolId = 28;

struct PenRecord {
  int16_t tool = 0;
  int16_t sub_tool = 0;
  uint32_t colour = 0;
  uint32_t background = 0;
  std::string library;
  std::string category;  // at most 63 bytes, as the record keeps them
  std::string variant;
  uint32_t report_word = 0;
  uint32_t unique_id[2] = {0, 0};
};

struct PenMemoryState {
  std::vector<PenRecord> pens;  // in the order first seen
  int32_t current = -1;         // index into pens; -1 none
  bool stroke_interrupted = false;
  DocEventPosition interrupted_at;  // the interrupted stroke's last point (window)
};
PenMemoryState& pen_memory_state();

// The entry point the event loop and modal dialogs' event filters call on
// every proximity change.
void tablet_proximity_changed(const PenProximityReport& report);
// Stores the current tool, sub-tool, colours, library, category and variant.
void save_pen_state(PenRecord& record);
// Makes the record's colours, tool and sub-tool current (and for the brush
// tool its brush); then resumes an interrupted stroke.
void apply_pen_state(const PenRecord& record);

void reset_pen_memory_for_tests();

}  // namespace Quarn::Brushwerk::Tools
