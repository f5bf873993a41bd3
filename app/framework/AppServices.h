// What the user-interface framework asks of the application: product texts
// for placeholders, bundle resources, the display's resolution, menu-bar
// height and usable rectangle, a locale for reading numbers with a fixed
// decimal point, and the application defaults. The framework, its widgets
// and the custom windows reach these facts only through IAppServices;
// AppServices is its one implementation and keeps no state, answering from
// constants or from the services of the areas below (platform displays,
// bundle lookup, application defaults).
//
// The answers follow the displays of the platform's toolbox model, so the
// object needs nothing above the framework and every user calls down to it.
//
// One object for the process, made by the first GetAppServices and never
// destroyed. Main thread only.
#pragma once

#include <cstdint>
#include <locale>
#include <string>

#include "app/framework/UnitValue.h"
#include "foundation/TVXStringUTF8.h"
#include "platform/toolbox/qd.h"
#include "rip/GeometryTypes.h"

namespace Quarn::Brushwerk::Framework {

// Debugging hooks a build may provide; this program provides none.
class IDebugServices {
 public:
  virtual ~IDebugServices() = default;
};

class IAppServices {
 public:
  virtual ~IAppServices() = default;

  // The path of a bundle resource, localised folders first; false when the
  // file does not exist (`path` is then left alone).
  virtual bool FindResourceFile(const TVXStringUTF8& name, TVXStringUTF8& path) = 0;
  virtual std::wstring GetShortProductName() = 0;
  virtual std::wstring GetSimpleProductName() = 0;
  virtual std::wstring GetFullProductName() = 0;
  virtual std::wstring GetCopyrightYear() = 0;
  // Pixels per inch of a display (the framework asks for display 0).
  virtual float GetScreenResolution(int32_t display) = 0;
  // The theme's menu-bar height times 0.8, the unit of "u" lengths.
  virtual float GetMenuBarHeight() = 0;
  // The main display's whole rectangle (`whole`) or the part where windows
  // may be placed; the rectangle stays valid until the next call.
  virtual const QDRect* GetScreenBounds(bool whole) = 0;
  // 15 pixels off the width and the height while document windows show
  // scroll bars (ShowScrollBars); x and y never change.
  virtual void AdjustForScrollBars(Utility::Rect& rect) = 0;
  // The global locale with `point` as the wide decimal point.
  virtual std::locale GetNumberLocale(wchar_t point) = 0;
  // Keeps its slot in the interface; nothing calls it.
  virtual void NoOperation() = 0;
  // The first word of the application default stored for `key`; "" when
  // there is none.
  virtual std::string GetApplicationDefault(const std::string& key) = 0;

  // The same operations under the names the document-window code uses.
  bool FindResourcePath(const TVXStringUTF8& name, TVXStringUTF8& path) {
    return FindResourceFile(name, path);
  }
  float GetDisplayResolution(int32_t display) { return GetScreenResolution(display); }
  const QDRect* GetMainDisplayRect(bool whole) { return GetScreenBounds(whole); }
  // A {left, top, right, bottom} rectangle: 15 pixels off its right and
  // bottom under the same setting.
  void AdjustDisplayRect(IntRect& rect);
  std::locale GetDecimalPointLocale(wchar_t point) { return GetNumberLocale(point); }
  void EmptyHook() { NoOperation(); }
};

class AppServices : public IAppServices {
 public:
  bool FindResourceFile(const TVXStringUTF8& name, TVXStringUTF8& path) override;
  std::wstring GetShortProductName() override;
  std::wstring GetSimpleProductName() override;
  std::wstring GetFullProductName() override;
  std::wstring GetCopyrightYear() override;
  float GetScreenResolution(int32_t display) override;
  float GetMenuBarHeight() override;
  const QDRect* GetScreenBounds(bool whole) override;
  void AdjustForScrollBars(Utility::Rect& rect) override;
  std::locale GetNumberLocale(wchar_t point) override;
  void NoOperation() override {}
  std::string GetApplicationDefault(const std::string& key) override;
};

// The process's services; the first call makes them. Never released.
IAppServices* GetAppServices();
// The services seen as debug services: always null here.
IDebugServices* GetDebugServices();
// The first word of the application default for `key`, "" without one.
std::string GetApplicationDefaultValue(const std::string& key);

}  // namespace Quarn::Brushwerk::Framework

// Whether document windows show their scroll bars: the setting the
// Preferences dialog's data keeps in step with "Dialog-Prefs-ShowScrolls".
// Off until the stored preferences are applied.
bool& ShowScrollBars();
