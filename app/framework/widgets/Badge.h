// A small on/off picture laid over a host button: a marker on an entry of
// an image list that shows a boolean state of the entry and can be
// clicked. It has no platform peer of its own: the host (Button::
// AttachBadge) sizes and places it at each layout, lets it choose its
// picture from its boolean source, and its peer draws it. A click reaches
// it as a native event of kind 1 and runs the button's click alone, so its
// pushed flag never flips. Made by the tag "badge"; owned by its host as a
// child. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/framework/NativePicture.h"
#include "app/framework/widgets/Button.h"

namespace Quarn::Brushwerk::Framework {

class Badge : public Button {
 public:
  static constexpr float kDefaultSizePercent = 20.0f;

  explicit Badge(IFrameworkObject* parent);
  ~Badge() override;

  // Called by the host right after the factory made the badge: created at
  // (0, 0, 1, 1) as an iconic, embedded sticky toggle, hidden and left out
  // of flows; `sizePercent` is kept when 0 <= it < 100, else 20; a
  // responder name "event-responder:R" binds R to the click. The pictures
  // are framework image names; an empty off name gives no off picture.
  virtual void Configure(const std::wstring& onName, const std::wstring& offName, uint8_t align,
                         float sizePercent, int32_t offset, const std::string& responderName,
                         const std::wstring* compareText);
  // The on or off picture by the bound boolean source; null without one.
  virtual Utility::NativePicture* GetCurrentPicture();
  float GetScalePercent() const { return sizePercent_; }
  int32_t GetOffset() const { return offset_; }

  // Kind 1 is a click; every other kind is ignored.
  virtual void HandleNativeEvent(int32_t kind);
  // The source is read when the host lays the badge out, not followed.
  void OnDataChanged(DataBinding::IDataSource*) override {}
  // Only the on and off pictures choose their size.
  void SelectImageSize(int32_t size, bool exact) override;

  // What a peer would do, nothing for a badge.
  void StartHoldTimer() override {}
  void StopHoldTimer() override {}
  void ApplyImage() override {}
  void BuildStatePictures() override {}

 private:
  std::unique_ptr<Utility::NativePicture> on_;
  std::unique_ptr<Utility::NativePicture> off_;
  float sizePercent_ = kDefaultSizePercent;
  int32_t offset_ = 0;
};

}  // namespace Quarn::Brushwerk::Framework
