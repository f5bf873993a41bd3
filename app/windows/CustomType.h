// The look and feel of a custom window (app/windows/CustomWindow.h) lives in
// a separate type object: its sizes relative to the display, its hit areas,
// its fading and its frame. ICustomType is what the window asks of it;
// CustomType is the base every kind of type starts from, turning the
// window element's "scale" and "limit" attributes into default, maximum and
// minimum sizes.
//
// A type is made for one window by the creator registered under its name
// (app/windows/WindowTypes.h), reads the window element's attributes, and
// computes its sizes when the window has resolved its bounds. The window
// owns it. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "app/framework/FrameworkObject.h"
#include "app/framework/ValueConversions.h"

namespace Quarn::Brushwerk::Framework {

class CustomWindow;

// Part codes of a window's hit test.
enum CustomWindowPart : int8_t {
  kPartNone = -1,
  kPartMove = 0,
  kPartFirstResize = 1,
  kPartLastResize = 8,
  kPartClose = 9,
  kPartBody = 11,
  kPartPin = 12,
};

class ICustomType {
 public:
  using Rect = IFrameworkObject::Rect;
  // {width, height} in x and y.
  using Size = Utility::Size;

  virtual ~ICustomType() = default;
  virtual CustomWindow* GetWindow() = 0;
  // The window's bounds are resolved: the type computes its sizes.
  virtual void BoundsResolved() = 0;
  virtual void Reserved() = 0;
  // After the window's own handling; window-local points.
  virtual void OnMouseDown(const Point& point) = 0;
  virtual void OnMouseUp(const Point& point) = 0;
  virtual void OnMouseMoved(const Point& point) = 0;
  virtual void OnMouseDragged(const Point& point) = 0;
  virtual void Show() = 0;
  // Fades the window out; the type hides the platform window at the end.
  virtual void Hide() = 0;
  virtual void SetHiddenForStroke(bool hidden) = 0;
  virtual void Activate() = 0;
  virtual void Deactivate() = 0;
  virtual void SetMinimumAlpha(float alpha) = 0;
  virtual bool IsActive() = 0;
  virtual bool IsPinned() = 0;
  virtual bool FrameChanged(bool force) = 0;
  virtual int8_t HitTest(const Point& point) = 0;
  virtual Rect GetFrameRect() = 0;
  virtual Rect GetLocalBounds() = 0;
  virtual int8_t HitTestFrame(const Point& point) = 0;
  virtual void UpdateSizes() = 0;
  virtual Size GetDefaultSize() = 0;
  virtual Size GetMaximumSize() = 0;
  virtual Size GetMinimumSize() = 0;
  virtual void ReadLayoutAttributes(std::map<std::string, std::string>& attributes) = 0;
};

// Each dimension times `factor` in double precision, truncated toward zero.
void ScaleSize(Utility::Size& size, float factor);
// In this order: width up to minWidth, height up to minHeight, width down to
// maxWidth, height down to maxHeight, so a maximum below the minimum wins. A
// limit equal to kUnsetLength is skipped.
void ClampSize(Utility::Size& size, int32_t minWidth, int32_t minHeight, int32_t maxWidth,
               int32_t maxHeight);
// A layout length text (units of app/framework/UnitValue.h) in whole pixels;
// kUnsetLength for a text without a number.
int32_t ParseLengthString(const std::string& text);

class CustomType : public ICustomType {
 public:
  explicit CustomType(CustomWindow* window) : window_(window) {}

  CustomWindow* GetWindow() override { return window_; }
  void BoundsResolved() override { UpdateSizes(); }
  void Reserved() override {}
  void OnMouseDown(const Point&) override {}
  void OnMouseUp(const Point&) override {}
  void OnMouseMoved(const Point&) override {}
  void OnMouseDragged(const Point&) override {}
  void SetHiddenForStroke(bool) override {}
  // Square sizes: the main display's height times each scale, within the
  // limits.
  void UpdateSizes() override;
  Size GetDefaultSize() override { return defaultSize_; }
  Size GetMaximumSize() override { return maximumSize_; }
  Size GetMinimumSize() override { return minimumSize_; }
  // "scale" ("default:", "maximum:", "minimum:" each followed by a number)
  // and "limit" ("maximum:", "minimum:" each followed by a length up to the
  // next ";"). A keyword without a readable value changes nothing.
  void ReadLayoutAttributes(std::map<std::string, std::string>& attributes) override;

  float GetDefaultScale() const { return defaultScale_; }
  float GetMaximumScale() const { return maximumScale_; }
  float GetMinimumScale() const { return minimumScale_; }
  int32_t GetLimitMaximum() const { return limitMaximum_; }
  int32_t GetLimitMinimum() const { return limitMinimum_; }

 protected:
  // A kind's own scale defaults, before the attributes are read.
  void SetScales(float defaultScale, float maximumScale, float minimumScale) {
    defaultScale_ = defaultScale;
    maximumScale_ = maximumScale;
    minimumScale_ = minimumScale;
  }
  void SetSizes(const Size& defaultSize, const Size& maximumSize, const Size& minimumSize) {
    defaultSize_ = defaultSize;
    maximumSize_ = maximumSize;
    minimumSize_ = minimumSize;
  }

 private:
  CustomWindow* window_;
  float defaultScale_ = 0.25f;
  float maximumScale_ = 0.5f;
  float minimumScale_ = 0.15f;
  int32_t limitMaximum_ = Utility::kUnsetLength;
  int32_t limitMinimum_ = Utility::kUnsetLength;
  Size defaultSize_{0, 0};
  Size maximumSize_{0, 0};
  Size minimumSize_{0, 0};
};

}  // namespace Quarn::Brushwerk::Framework
