// The small picture buttons in the frame of a legacy document window: each
// shows a picture for the state of a document or display setting and
// switches that setting when clicked (tracing paper, grid, colour
// management, impasto, the frisket drawing mode through its chooser, the
// navigator). The
// tracing-paper and colour-management buttons also pop up a menu when the
// press is held for the double-click interval.
//
// The pictures are PNG files of the bundle, "Pictures/<id>.png", keyed by
// the ids the older code used; a missing one leaves the button blank. The
// headless toolbox has no picture control: the button is the view, and
// draws its picture into the window's surface.
//
// Colour management belongs to the colour code above the views: its owner
// fills doc_button_colour_hooks() from its install function. Without them
// the colour-management button shows "off" and its switch logs "colour
// management not available".
//
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/tools/DocEventContext.h"
#include "app/views/ViewTree.h"
#include "platform/toolbox/cg/argb_image.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/qd.h"

class BwrkEditArea;
class canvas;

inline constexpr int16_t kButtonPicturePart = 6;
inline constexpr int16_t kPictureContentKind = 131;
inline constexpr int16_t kTracingPaperMenuId = 201;
inline constexpr int16_t kColourManagementMenuId = 215;
inline constexpr int32_t kSourceTracingPaperOpacity = 475;
// The frame the buttons stand on where a picture leaves room.
inline constexpr uint32_t kDocButtonFace = 0xE8E8E8;

class BwrkDocButton : public BwrkDocControl {
 public:
  BwrkDocButton(const LongRect& bounds, bool tracks);

  // Chooses the state (UpdateState).
  void Attached() override;
  // The picture of the state, centred in the bounds, on the button face.
  void Draw() override;

  // Re-reads the document and chooses the state; nothing here.
  virtual void UpdateState() {}
  // The click; `context` is null when the control's action runs it.
  virtual void MouseDown(const DocEventContext* /*context*/) {}

  // Grows the list to at least state + 1 entries (new ones 0).
  void SetStatePicture(int32_t state, int32_t picture_id);
  void SetState(int32_t state);
  void LoadStatePicture(int32_t picture_id);
  // The picture of the edit area of the button's document window; null
  // outside one.
  canvas* Document() const;

  std::vector<int32_t> pictureIds;
  int32_t state = 0;
  int16_t contentKind = kPictureContentKind;
  // The picture shown; null when none was found.
  std::unique_ptr<bw::platform::cg::ArgbImage> pictureHandle;
  const bool tracks;
};

// The control's action: the tooltip away, then the button's MouseDown
// (without a context) for a press on its picture part.
void ButtonActionProc(BwrkDocButton* button, int16_t part);

// A press held inside for the double-click interval is "held" and runs at
// once; released inside sooner, it is a plain click. A press that leaves
// the button does nothing, even when it comes back.
class BwrkDocButtonWithPopupMenu : public BwrkDocButton {
 public:
  explicit BwrkDocButtonWithPopupMenu(const LongRect& bounds);
  void MouseDown(const DocEventContext* context) override;
  // Tooltips off while the press is tracked, then as they were.
  void TrackPress();
  // `point` is window-local.
  virtual void ButtonAction(QDPoint point, bool held) = 0;
};

class BwrkTracingPaperButton : public BwrkDocButtonWithPopupMenu {
 public:
  explicit BwrkTracingPaperButton(const LongRect& bounds);
  void MouseDown(const DocEventContext* context) override;
  void ButtonAction(QDPoint point, bool held) override;
  // Menu 201: item i is an opacity of (10 - i) x 10 %; the current one
  // checked and under the pointer's next item. True when one was chosen.
  bool ShowTracingPaperMenu(QDPoint point);
};

class BwrkGridButton : public BwrkDocButton {
 public:
  explicit BwrkGridButton(const LongRect& bounds);
  void MouseDown(const DocEventContext* context) override;
};

class BwrkColorManagementButton : public BwrkDocButtonWithPopupMenu {
 public:
  explicit BwrkColorManagementButton(const LongRect& bounds);
  void UpdateState() override;
  void ButtonAction(QDPoint point, bool held) override;
  std::wstring GetHelpText() const override;
  // Menu 215: 1 the profile (switches colour management), 3 the settings,
  // 4 assign profile, 5 convert to profile. True for those four.
  bool ShowColorManagementMenu(QDPoint point);
  std::wstring ProfileMenuText() const;
};

class BwrkImpastoButton : public BwrkDocButton {
 public:
  explicit BwrkImpastoButton(const LongRect& bounds);
  void UpdateState() override;
  void MouseDown(const DocEventContext* context) override;
};

class BwrkFrisketSelectButton : public BwrkDocButton {
 public:
  explicit BwrkFrisketSelectButton(const LongRect& bounds);
  void UpdateState() override;
  int32_t GetHelpIndex() const override;
  void MouseDown(const DocEventContext* context) override;
};

class BwrkNavigatorButton : public BwrkDocButton {
 public:
  explicit BwrkNavigatorButton(const LongRect& bounds);
  void MouseDown(const DocEventContext* context) override;
};

// The frisket drawing-mode chooser the frisket button opens: three
// 52-pixel cells (pictures 7, 8, 9: draw anywhere, outside, inside) in a
// window at the edit area's top-left corner, kept on the desktop below the
// menu bar. While the button is held the cell under the pointer is framed
// in black; at the release the window closes and that cell's mode becomes
// the document's (the selection code's choose_frisket_draw_mode). Answers
// the mode.
int16_t show_frisket_mode_chooser(BwrkEditArea& area);

// A press (global point) on a button of a document window: a tracking
// button runs its press; any other takes it on the spot.
void DocButtonClick(BwrkDocButton& button, const bw::platform::EventRecord& event);

// Tests: the colour hooks emptied.
void reset_doc_buttons_for_tests();
