// The label of the layout files: static text, or the formatted value of the
// data source its "data-source" names. It reads its colours ("color",
// "font-color"), its font size ("font-size", a real-valued length) and its
// formatter, keeps its look state (0 normal, 1 highlighted, 2 pressed or
// latched), and as clickable text ("onClick") fires its click event, runs a
// menu command or brings in the layout its extern names for activation.
// With text-style bit 0x80 (scale) it shrinks its font until the caption
// fits its box, and centres the text vertically.
//
// "enabled-sticky" latches the pressed look: "true" for good, or a
// "data-source:" reference to a boolean source that the label follows.
// "static" labels still click but report no mouse notifications.
//
// The platform peer derives from it: it builds the native text, measures
// the caption (GetCaptionSize, the label's one question about text size),
// applies fonts (SetFont) and the disabled shade, redraws on every change
// of the look (RefreshAppearance) and hands native mouse events to the
// Handle* operations. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "app/databinding/Event.h"
#include "app/framework/Attribute.h"
#include "app/framework/DrawingTraits.h"
#include "app/framework/FormatterObject.h"
#include "app/framework/Object.h"
#include "app/framework/widgets/MouseResponder.h"

namespace Quarn::Brushwerk::Framework {

class Label : public Object,
              public FormatterObject,
              public DataBinding::IEventSender,
              public MouseResponder {
 public:
  enum : uint8_t { kLookNormal, kLookHighlighted, kLookPressed };
  // The style every label starts with: left and fit.
  static constexpr uint32_t kLabelTextStyle = 65;

  explicit Label(IFrameworkObject* parent);
  ~Label() override;

  // For labels made from code: the caption and an absolute rectangle, then
  // Create.
  virtual void CreateWithText(const std::wstring& text, const Rect& bounds);

  // --- operations the platform peer provides ---
  // A size above 0 replaces the font size; a style other than 0 is merged
  // into the text style; each is applied to the native text.
  virtual void SetFont(int32_t size, uint16_t style) = 0;
  virtual void SetDisabledShade(float shade) = 0;
  // Shows the current look and enabled state.
  virtual void RefreshAppearance() = 0;

  // --- native events, as the peer hands them over ---
  virtual void HandleClick();
  virtual void HandleMouseEnter();
  virtual void HandleMouseLeave();
  virtual void HandleMouseDown();
  virtual void HandleMouseUp();

  // --- MouseResponder: the look ---
  void OnMouseEnter(MouseResponder* source) override;
  void OnMouseLeave(MouseResponder* source) override;
  void OnMouseDown(MouseResponder* source) override;
  void OnMouseUp(MouseResponder* source) override;

  virtual void OnStickySourceChanged(DataBinding::IDataSource* source);
  // The least of 1.75 x width per character, 0.8 x height and the resolved
  // "font-size", truncated, as the new font size (0 without "font-size",
  // which the peer ignores: fitting only ever shrinks).
  virtual void FitFontToBounds(float width, float height);

  // --- Object ---
  void ReadLayoutAttributes(std::map<std::string, std::string>& attributes) override;
  void Create() override;
  // With the scale bit and a caption: fits the font, then centres the
  // caption's measured height in `rect`; else Object's rule.
  bool FitIntoRect(Rect& rect) override;
  void OnDataSourceChanged(DataBinding::IDataSource* source) override;
  void OnDataChanged(DataBinding::IDataSource* source) override { OnDataSourceChanged(source); }
  Utility::DrawingTraits* GetDrawingTraits() override { return &traits_; }
  int32_t GetNormalWidth() override { return 150; }
  int32_t GetSmallWidth() override { return 60; }
  int32_t GetNormalHeight() override { return 14; }

  // Read-only views, for the peer.
  uint8_t GetLookState() const { return lookState_; }
  bool IsSticky() const { return sticky_; }
  bool IsStatic() const { return static_; }
  bool RetainsFocus() const { return retainFocus_; }
  bool IsClickable() const { return !clickText_.empty(); }
  const std::string& GetClickText() const { return clickText_; }
  const std::string& GetCommandKey() const { return commandKey_; }
  float GetDisabledShadeValue() const { return disabledShade_; }
  float GetResolvedFontSize() const { return resolvedFontSize_; }
  Utility::UnitValue<float>& FontSize() { return fontSize_; }
  DataBinding::EventClick& GetClickEvent() { return click_; }

 protected:
  void StoreDisabledShade(float shade) { disabledShade_ = shade; }

 private:
  void SetLookState(uint8_t state);

  float disabledShade_ = 1.0f;
  Utility::UnitValue<float> fontSize_{0.0f};
  float resolvedFontSize_ = 0;
  DataBinding::EventClick click_;
  std::string clickText_;
  std::string commandKey_;
  uint8_t lookState_ = kLookNormal;
  bool retainFocus_ = true;
  Utility::DrawingTraits traits_;
  bool sticky_ = false;
  bool static_ = false;
  std::string stickyText_;
  DataBinding::AttributeBinding<bool, Label> stickyBinding_;
};

}  // namespace Quarn::Brushwerk::Framework
