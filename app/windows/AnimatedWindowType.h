// Window types that fade: a custom window's alpha is animated in when it is
// shown, out when it is hidden, up while the pointer is over it and down
// again when it leaves, with shorter and longer durations for the one hide
// and show around a brush stroke passing under it. The durations and the
// two resting alphas come from the window element's attributes.
//
// Mac::CustomType is the drawing layer's side: the types that paint the
// window's background into its overlay and answer the shape clicks are
// tested against. The platform window (app/windows/mac/CustomWindowPeer.h)
// calls Draw from its content view's draw event.
//
// Main thread only; one alpha timer per type, stopped with it.
#pragma once

#include <map>
#include <string>

#include "app/windows/AnimationTimer.h"
#include "app/windows/CustomType.h"
#include "platform/toolbox/cg/context.h"
#include "platform/toolbox/cg/path.h"

namespace Quarn::Brushwerk::Framework {

class CustomTypeWithAnimation : public CustomType {
 public:
  using AlphaTimer = AnimationTimer<CustomTypeWithAnimation, float>;

  explicit CustomTypeWithAnimation(CustomWindow* window);

  // Pinned: from 0 to the minimum alpha. Unpinned: the window is first
  // centred on the pointer, then fades to the maximum alpha, active.
  void Show() override;
  void Hide() override;
  // The stroke durations apply to the next hide and show.
  void SetHiddenForStroke(bool hidden) override { hiddenForStroke_ = hidden; }
  void Activate() override;
  void Deactivate() override;
  void SetMinimumAlpha(float alpha) override;
  bool IsActive() override { return active_; }
  bool IsPinned() override { return true; }
  // The base's attributes, then the alphas and durations below; last the
  // window takes the minimum alpha without the platform window seeing it.
  void ReadLayoutAttributes(std::map<std::string, std::string>& attributes) override;

  // Abandons the animation when the pointer watcher reports the pointer
  // over a tracked object; else puts the value on the window.
  virtual bool AlphaStep(float value);
  // The end value; the platform window is hidden once it is (nearly) 0.
  virtual void AlphaFinished(float value);

  float GetMaximumAlpha() const { return maximumAlpha_; }
  float GetMinimumAlpha() const { return minimumAlpha_; }
  bool IsHiddenForStroke() const { return hiddenForStroke_; }
  AlphaTimer& GetAlphaAnimation() { return alphaAnimation_; }

 private:
  float CurrentAlpha();

  float maximumAlpha_ = 0.75f;
  float minimumAlpha_ = 0.375f;
  bool active_ = false;
  float showSeconds_ = 0.25f;
  float hideSeconds_ = 0.25f;
  float strokeHideSeconds_ = 0.1f;
  float strokeShowSeconds_ = 1.5f;
  float activateSeconds_ = 0.25f;
  float deactivateSeconds_ = 0.25f;
  bool hiddenForStroke_ = false;
  AlphaTimer alphaAnimation_;
};

namespace Mac {

class CustomType : public CustomTypeWithAnimation {
 public:
  explicit CustomType(Framework::CustomWindow* window) : CustomTypeWithAnimation(window) {}
  // Paints the window's background into its overlay (window pixels, y
  // down, the whole maximum size).
  virtual void Draw(bw::platform::cg::Context* context) = 0;
  // The body's shape for hit testing; null before it is first built.
  virtual const bw::platform::cg::Path* GetShapePath() = 0;
};

}  // namespace Mac

}  // namespace Quarn::Brushwerk::Framework
