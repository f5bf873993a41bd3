// The zoom group at the bottom left of a legacy document window: a
// magnifier picture, a slider whose position is the logarithm of the zoom
// (1 % at the left end, 1600 % at the right) and the percentage label to
// its right. A click on the label opens an entry field for a typed
// percentage, which Return or Enter applies. While the thumb moves it
// stops on every preset zoom of the edit area's ladder.
//
// Slider values are log10 of the zoom in 16.16 (-131072 is 1 %, 78913 is
// 1600 %), kept in the document's view layout (zoom_slider_value), which
// the legacy slider reads and writes in place; the group is a child of its
// document window, which goes with the document, so the slider never
// outlives the value it is bound to.
//
// The legacy slider (app/controls/LegacySlider.h) draws into a port of its
// own; the control copies its pixels into the window's surface and draws
// the label and the entry field over them in the theme's font. Main thread
// only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "app/controls/LegacySlider.h"
#include "app/services/LegacyPort.h"
#include "app/views/DocControls.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/events.h"

class BwrkEditArea;

inline constexpr int32_t kZoomSliderMinimum = -131072;  // log10(0.01)
inline constexpr int32_t kZoomSliderMaximum = 78913;    // log10(16)
inline constexpr int32_t kZoomSliderStep = 1024;        // 1/64
inline constexpr int32_t kScaleSliderHelpIndex = 9;
inline constexpr int32_t kMagnifierPicture = 26;
inline constexpr int32_t kTextCursor = 98;
inline constexpr double kZoomCaretSeconds = 0.1;

// The zoom (16.16) of a slider value: trunc(10^(s / 65536) x 65536 + 0.5).
int32_t SliderValueToZoom(int32_t value);
// The slider value of a typed percentage, limited to the slider's range:
// 0, a negative number or anything below 1 % gives 1 %, where the
// logarithm would have none.
int32_t PercentToSliderValue(double percent);

// The label text (length-prefixed) of a slider value: floor(10^((s + 8) /
// 65536) x 100) as the older code shows percentages, "%" after it when
// `with_percent`.
void FormatZoomLabel(int32_t value, unsigned char out[256], bool with_percent);

// The process-wide stops: log10 of each of the edit area's preset zooms,
// ascending.
void RebuildZoomStops(BwrkEditArea& area);
const std::vector<int32_t>& zoom_stops();
// The legacy slider's value filter: moving up, the first stop strictly
// between old and new; moving down, the first such stop going down; else
// new. So no preset is ever jumped over.
int32_t SnapToZoomStop(int32_t old_value, int32_t new_value);
// The zoom from the slider value: of the slider's own edit area while one
// is moved or its entry applied (a window behind the current one keeps
// the press), else of the current edit area; nothing without one.
void ApplySliderZoom();

// The width of "1600%" in font 4 at size 9, plus 4: the label's room.
int32_t ZoomEntryWidth();

class BwrkDocSlider : public BwrkDocCustomControl {
 public:
  explicit BwrkDocSlider(const LongRect& bounds);
  ~BwrkDocSlider() override;

  void Attached() override;
  void BoundsChanged() override;
  void Draw() override;
  void MouseDown(const DocEventContext& context) override;
  void AdjustCursor(const DocEventContext& context) override;

  // Whether the key was taken: only while editing, and never a function
  // key (16). Return (13) and Enter (3) apply the entry.
  bool HandleKey(uint8_t character, BwrkEditArea* area);
  // Closes the entry; with `commit` its number becomes the zoom. Text that
  // is not a number shows the number alert and changes nothing.
  void EndZoomEntry(BwrkEditArea* area, bool commit);

  bool editing() const { return entryField != nullptr; }
  LegacySlider* legacy_slider() const { return slider; }
  bw::platform::ControlRef entry_field() const { return entryField; }
  bw::platform::EventLoopTimerRef caret_timer() const { return caretTimer; }
  // The three rectangles ({top, left, bottom, right}, window coordinates).
  QDRect SliderRect() const;
  QDRect EntryArea() const;
  QDRect EntryTextRect() const;

  // The caret's blink: shown or not, flipped by every timer tick.
  bool caretShown = false;

 private:
  void StartCaretTimer();
  void StopCaretTimer();
  void MatchPort();
  void DrawEntry();

  bw::platform::EventLoopTimerRef caretTimer = 0;
  bw::platform::ControlRef entryField = nullptr;
  LegacySlider* slider = nullptr;
  // The legacy slider's drawing port, from the window's origin to the
  // control's far corner, so that its points are the window's.
  std::unique_ptr<LegacyPort> port;
};

// The group: the magnifier picture and the slider.
class BwrkDocScaleSlider : public BwrkView {
 public:
  explicit BwrkDocScaleSlider(const LongRect& bounds);
  void Attached() override;

  BwrkDocSlider* zoomSlider = nullptr;
};

// The group of the window's scale slider, or null (the view passed may be
// null or another kind).
BwrkDocScaleSlider* AsScaleSlider(BwrkView* view);
// The legacy slider of the group's slider; null when there is none.
LegacySlider* GetZoomSliderControl(BwrkView* scale_slider);
// A typed character for the entry: false when there is no slider or it
// did not take the key.
bool HandleZoomKey(BwrkView* scale_slider, uint8_t character, BwrkEditArea* area);
// Applies and closes an open entry.
void CommitZoomEntry(BwrkView* scale_slider, BwrkEditArea* area);

// Tests: the stops forgotten.
void reset_zoom_slider_for_tests();
