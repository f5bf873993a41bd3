// Layout elements that make no widget: each copies one boolean of its own
// attributes into a process-wide switch when its element closes
// (ApplyInitialState), and draws nothing. When a layout holds the same tag
// twice, the element closed last decides; a later change of a bound source
// does not reach the switch.
//
// The debug lines and ghost switches take the element's "visible" state at
// start (on unless "visible" is "false"); the others take the "enabled"
// value (on by default). The clipboard's transparency switch is the Edit
// commands' own option (on until a layout says otherwise), and the reopen
// switch is the document windows' request to open the marked recent
// documents again at start; the rest live here. Main thread only.
#pragma once

#include "app/framework/Object.h"

namespace Quarn::Brushwerk::Framework {

class WindowDebugLines : public Object {
 public:
  using Object::Object;
  void ApplyInitialState() override;
};

class ButtonDebugLines : public Object {
 public:
  using Object::Object;
  void ApplyInitialState() override;
};

class GhostDebug : public Object {
 public:
  using Object::Object;
  void ApplyInitialState() override;
};

class ThumbnailDebug : public Object {
 public:
  using Object::Object;
  void ApplyInitialState() override;
};

class DontSaveDirtyDocuments : public Object {
 public:
  using Object::Object;
  void ApplyInitialState() override;
};

class ReopenDocuments : public Object {
 public:
  using Object::Object;
  void ApplyInitialState() override;
};

class ClipboardWithAlphaTransparency : public Object {
 public:
  using Object::Object;
  void ApplyInitialState() override;
};

// The switches kept here, off until a layout sets them.
bool WindowDebugLinesEnabled();
bool ButtonDebugLinesEnabled();
bool GhostDebugEnabled();
bool ThumbnailDebugEnabled();
bool DontSaveDirtyDocumentsEnabled();

// Puts the creators of the seven tags into the item factory.
void RegisterOptionObjects();
void reset_option_objects_for_tests();

}  // namespace Quarn::Brushwerk::Framework
