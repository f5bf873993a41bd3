// What the document model needs of script recording and playback, in tables that owner installs
// with one bw::seams::install(...) from its install_<area>_services(). A member
// left null means that service is not in this process; each caller says what
// it does then. Main thread only, unless a member says otherwise.
#pragma once

#include "app/document/seams/SeamTypes.h"

// What the document model and its commands needs of script recording and playback.
struct DocumentScriptServices {
  void (*write_script_field)(const void* data, int32_t size, int16_t kind) = nullptr;
  // Script recording suspended (true) or restored (false).
  void (*suspend_recording)(bool suspend) = nullptr;
  // Appends a record of that type with no payload to the current
  // recording (when recording).
  void (*record_simple_command)(int16_t type) = nullptr;
  // Forgets that playback refused a record (Restore Frisket).
  void (*clear_refused_record)() = nullptr;
  // The running playback's coordinate mapping (set by a played reference
  // rectangle): a 16.16 point, and a rectangle in whole pixels (rounded,
  // negative results 0). Both leave the values as they are when no
  // playback maps.
  void (*map_playback_point)(int32_t* h, int32_t* v) = nullptr;
  void (*map_playback_rect)(QDRect* rect) = nullptr;
  // True while a script plays (the layer-mask commands then ask nothing).
  // Null: none plays.
  bool (*script_playing)() = nullptr;
  // Asks the running playback to stop before its next record (a record
  // that cannot have the memory it needs). Null: nothing plays.
  void (*request_playback_stop)() = nullptr;
};
BW_SEAM_TABLE(DocumentScriptServices, write_script_field, suspend_recording, record_simple_command,
              clear_refused_record, map_playback_point, map_playback_rect, script_playing,
              request_playback_stop)
// The installed table; while a ScriptRecordingHold lives, without its
// write_script_field, so that nothing is recorded.
const DocumentScriptServices& document_script_services();

// Script recording held back while a command runs the operations it is made
// of, so that only the command's own record is written. Holds nest.
class ScriptRecordingHold {
 public:
  ScriptRecordingHold();
  ~ScriptRecordingHold();
  ScriptRecordingHold(const ScriptRecordingHold&) = delete;
  ScriptRecordingHold& operator=(const ScriptRecordingHold&) = delete;
};

// A played record's coordinates through the playback's mapping (unchanged
// outside a playback that maps them).
inline void playback_transform_point(int32_t* h, int32_t* v) {
  if (auto map = document_script_services().map_playback_point) map(h, v);
}
inline void playback_transform_rect(QDRect* rect) {
  if (auto map = document_script_services().map_playback_rect) map(rect);
}
// A whole-pixel point, mapped as a rectangle's corner.
inline void playback_transform_pixel(int16_t* h, int16_t* v) {
  QDRect r{*v, *h, *v, *h};
  playback_transform_rect(&r);
  *h = r.left;
  *v = r.top;
}
