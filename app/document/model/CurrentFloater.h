// The current floater of a picture, the paint target, and the tool-suspend
// guard that every change of a document opens.
//
// Each picture has at most one current floater; with none the canvas itself
// is the target. Changing it respects the tool in use: the outermost guard
// asks the current tool whether a document change concerns it, and the tool
// may refuse (then nothing changes) or suspend and resume around the change.
//
// Main thread only; the suspend depth and the paint target are process-wide.
#pragma once

#include <cstdint>

#include "app/document/model/Floater.h"
#include "rip/GeometryTypes.h"

class canvas;

// The command code that stands for a change of the document.
constexpr int32_t kCommandDocumentChange = 856;

struct ToolSuspendGuard {
  uint8_t resume_needed = 0;
  uint8_t asked = 0;
  uint8_t may_proceed = 1;
};

// may_proceed = 1, the other flags clear; one more open guard.
void init_tool_suspend(ToolSuspendGuard* guard);
// Only the outermost guard that has not asked yet, with a current tool, asks
// the tool whether the command concerns it; when it does the tool suspends
// (its answer becomes may_proceed) and, when it may proceed, runs its
// after-suspend step and the guard needs a resume. Returns may_proceed.
bool suspend_tool_for_command(ToolSuspendGuard* guard, int32_t command);
bool suspend_tool_for_change(ToolSuspendGuard* guard);
// One guard fewer; the tool resumes when this guard needs it and no guard is
// left open.
void end_tool_suspend(ToolSuspendGuard* guard);
int32_t tool_suspend_depth();

// A guard for one scope.
class ToolSuspendScope {
 public:
  ToolSuspendScope() { init_tool_suspend(&guard_); }
  ~ToolSuspendScope() { end_tool_suspend(&guard_); }
  ToolSuspendScope(const ToolSuspendScope&) = delete;
  ToolSuspendScope& operator=(const ToolSuspendScope&) = delete;
  bool suspend_for_change() { return suspend_tool_for_change(&guard_); }
  bool suspend_for_command(int32_t command) { return suspend_tool_for_command(&guard_, command); }

 private:
  ToolSuspendGuard guard_;
};

// The current tool's id; 0 without a tool.
int16_t get_current_tool_id();

// Makes the floater (or none) current. Nothing changes when the tool refuses.
void SetCurrentFloater(canvas* document, cruiser* floater);
// Paint target = object; the current picture's current floater = object, or
// none when the object is that picture. No guard, no notification.
void set_paint_target(cruiser* object);
// Paint target = the current picture's current floater, or the picture.
void update_paint_target();
cruiser* get_paint_target();

void mark_flattened_copy_dirty(canvas* document);

// Makes the first selected floater of the current picture current (none
// when nothing is selected), then refreshes channels, controls and menus.
void current_from_selection();
// After the floater tree changed under it (Undo and Redo): the one selected
// floater of the document becomes current, none when not exactly one is
// selected; then channels, controls and menus are refreshed.
void refresh_current_floater(canvas* document);
// Deselects every floater of the current picture (the current one first);
// refreshes only when something changed.
void deselect_all_floaters();
// Removes the current floater when it is a text layer without glyphs: by
// undoing the step that created it when that is the newest, else by Clear.
void drop_empty_text_layer(canvas* document);
// drop_empty_text_layer, then deselects everything and refreshes.
void leave_current_floater(canvas* document);

// Forgets the paint target and the suspend depth (tests).
void reset_current_floater_for_tests();
