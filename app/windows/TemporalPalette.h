// The window type of round palettes that come up where they are needed and
// go away by themselves. Unpinned, a palette opens centred under the
// pointer, stays while the pointer is over it, and closes one time-out
// after the pointer left it or after a click on it; pinned, it opens where
// it was and stays. A close button and a pin button sit on its round frame,
// nearly transparent until the pointer is over one. A palette with a
// "guid" keeps its pinned state between runs under the guid followed by
// "/Temporal Window/Pinned"; without one every palette starts pinned.
//
// This part holds the behaviour: the pinned state and its persistence, the
// close timer, the button highlighting, the frame-change check and the
// coarse edge test by thirds. The drawing side (app/windows/mac/
// TemporalPalette.h) draws the disc and buttons and hit-tests their shapes.
// Main thread only.
#pragma once

#include <map>
#include <string>

#include "app/windows/AnimatedWindowType.h"

namespace Quarn::Brushwerk::Framework {

class TemporalPalette : public Mac::CustomType {
 public:
  using CloseTimer = AnimationTimer<TemporalPalette, float>;

  explicit TemporalPalette(CustomWindow* window);
  // Stops the close timer and stores the pinned state under the guid.
  ~TemporalPalette() override;

  void ReadLayoutAttributes(std::map<std::string, std::string>& attributes) override;
  bool IsPinned() override { return pinned_; }
  void Activate() override;
  void Deactivate() override;
  void OnMouseMoved(const Point& point) override;
  void OnMouseUp(const Point& point) override;
  bool FrameChanged(bool force) override;
  // The code of the third of GetFrameRect the point falls in (a point
  // outside counts in the nearest third); the central ninth answers -1.
  int8_t HitTestFrame(const Point& point) override;

  virtual void HighlightButton(float& alpha);
  // Invalidates the window only when the button was highlighted.
  virtual void DimButton(float& alpha);
  // Closes the palette through its visibility unless it is pinned by now.
  virtual void OnCloseTimeout(float value);

  float GetFrameWidth() const { return frameWidth_; }
  float GetCloseButtonAlpha() const { return closeAlpha_; }
  float GetPinButtonAlpha() const { return pinAlpha_; }
  float GetTimeout() const { return timeout_; }
  const std::string& GetGuid() const { return guid_; }
  const Rect& GetSavedFrame() const { return savedFrame_; }
  CloseTimer& GetCloseTimer() { return closeTimer_; }
  // The preferences name of the pinned state for a guid.
  static std::string PinnedKey(const std::string& guid);

 private:
  void StartCloseTimer() { closeTimer_.Start(0.0f, 1.0f, timeout_); }
  void LoadPinned();
  void StorePinned();

  Rect savedFrame_;
  float frameWidth_ = 5.0f;
  float maximumCloseAlpha_ = 0.8f;
  float minimumCloseAlpha_ = 0.15f;
  float closeAlpha_ = 0.15f;
  float pinAlpha_ = 0.15f;
  bool pinned_ = true;
  std::string guid_;
  CloseTimer closeTimer_;
  float timeout_ = 1.0f;
};

}  // namespace Quarn::Brushwerk::Framework
