// A floating palette window of the layout files ("palette"), its content the
// widgets below it. It is shown exactly while its bound 16-bit source holds
// its "command-id", so palettes bound to one source behave as a group of
// which one is open. Its window style (border lines, caption, close box,
// resizing, moving by drag, automatic hiding ...) comes from "style", its
// colours from "color" (roles it does not set come from its parent), and the
// responders named by "onClose" hear of its end. The platform peer owns the
// native window and runs the automatic-hiding timer (every 0.1 s while an
// auto-hiding palette is shown: AutoHide unless this palette is the front
// floating window and the painting focus count is unchanged).
// Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "app/databinding/ConversionPolicy.h"
#include "app/databinding/Event.h"
#include "app/databinding/TypedDataSource.h"
#include "app/framework/DrawingTraits.h"
#include "app/framework/Object.h"

namespace Quarn::Brushwerk::Framework {

class Palette : public Object, public Utility::DrawingTraits, public DataBinding::IEventSender {
 public:
  struct WindowStyle {
    enum : uint32_t {
      kThin = 0x1,
      kThick = 0x2,
      kTop = 0x4,
      kLeft = 0x8,
      kBottom = 0x10,
      kRight = 0x20,
      kCaption = 0x40,
      kForceChild = 0x80,
      kClose = 0x100,
      kResize = 0x200,
      kTool = 0x400,
      kAutoHide = 0x800,
      kMoveable = 0x1000,
      kInertia = 0x2000,
      kTouchSmart = 0x4000
    };
    uint32_t flags = 0;
    bool Has(uint32_t flag) const { return (flags & flag) != 0; }
    bool operator==(const WindowStyle&) const = default;
    // "border:thin,top;caption:true;..." both ways: border words anywhere in
    // the "border:" value (thin wins over thick), the other keys exactly
    // "true". Written in a fixed order, "moveable:true;" included.
    static WindowStyle FromText(const std::wstring& text);
    std::wstring ToText() const;
  };

  explicit Palette(IFrameworkObject* parent);
  // Fires the close event first.
  ~Palette() override;

  // Object's attributes, then "command-id", "style", "color" and "onClose".
  void ReadLayoutAttributes(std::map<std::string, std::string>& attributes) override;
  void Show() override;
  void Hide() override;
  void Relayout() override;
  void OnDataSourceChanged(DataBinding::IDataSource* source) override;
  void OnDataChanged(DataBinding::IDataSource* source) override { OnDataSourceChanged(source); }
  void OnLengthSourceChanged(DataBinding::IDataSource*) override { Relayout(); }
  Utility::DrawingTraits* GetDrawingTraits() override { return this; }

  // The colour scheme into the palette's own traits.
  virtual void SetColors(const std::wstring& text) { ParseColorScheme(text); }
  // True when "painting-focus-count" moved since the last call.
  virtual bool HasFocusCountChanged();
  // With auto-hide: a bound visibility source goes false (everything bound
  // to it follows), else the palette hides.
  void AutoHide();

  int16_t GetCommandId() const { return commandId_; }
  const WindowStyle& GetWindowStyle() const { return windowStyle_; }
  DataBinding::Event& GetCloseEvent() { return closeEvent_; }

 private:
  int16_t commandId_ = -1;
  WindowStyle windowStyle_;
  DataBinding::Event closeEvent_;
  int32_t lastFocusCount_ = 0;
  DataBinding::TypedDataSource<int32_t>* focusCountSource_ = nullptr;
  bool broadcastListener_ = false;
};

}  // namespace Quarn::Brushwerk::Framework

namespace QrnPref::Detail {
template <>
class ConversionPolicy<Quarn::Brushwerk::Framework::Palette::WindowStyle>
    : public ValueConversionPolicy<
          Quarn::Brushwerk::Framework::Palette::WindowStyle,
          ConversionPolicy<Quarn::Brushwerk::Framework::Palette::WindowStyle>> {
 public:
  static std::wstring Write(const Quarn::Brushwerk::Framework::Palette::WindowStyle& style) {
    return style.ToText();
  }
  static Quarn::Brushwerk::Framework::Palette::WindowStyle Read(const std::wstring& text) {
    return Quarn::Brushwerk::Framework::Palette::WindowStyle::FromText(text);
  }
};
}  // namespace QrnPref::Detail
