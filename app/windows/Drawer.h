// A drawer: a panel that slides out of the edge of its parent window and
// back (the brush drawer). The portable part holds what every platform
// shares: the open flag, the open and closed widths, the length of the
// slide, the following of a bound boolean source (true opens, false
// closes, and the change is announced as "drawer-toggle" with "open" or
// "close"), the tooltip of the toggle button, and a new layout on the main
// frame's resizes, "application-loaded" and "drawer-resize". Opening and
// closing themselves, with the slide, are the platform drawer's
// (app/windows/mac/DrawerPeer.h), the class the "drawer" tag makes.
//
// The tooltip source "drawer-open-close-button-tooltip" is made by the
// windows' install function, empty and never persistent, so a toggle
// bound to it finds it before any layout loads. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "app/databinding/DataSource.h"
#include "app/framework/Object.h"

namespace Quarn::Brushwerk::Framework {

class Drawer : public Object {
 public:
  // What the width lengths hold before a layout is read; a drawer read from
  // a layout keeps 51 closed unless its "closed-width" says otherwise.
  static constexpr int32_t kInitialClosedWidth = 50;
  static constexpr int32_t kInitialOpenWidth = 366;
  static constexpr int32_t kLayoutClosedWidth = 51;

  explicit Drawer(IFrameworkObject* parent);
  ~Drawer() override;

  // "state" (exactly "open" opens), "animation-time" (milliseconds) and
  // "closed-width" (pixels); unreadable numbers keep the values they had.
  void ReadLayoutAttributes(std::map<std::string, std::string>& attributes) override;
  // A bound DataSource<bool>: true opens, false closes; anything else is
  // ignored.
  void OnDataSourceChanged(DataBinding::IDataSource* source) override;
  void OnDataChanged(DataBinding::IDataSource* source) override { OnDataSourceChanged(source); }
  void OnNotify(const std::string& name, NotifyArguments& arguments) override;

  // The platform drawer opens or closes itself, with its slide, and sets
  // or clears the open flag.
  virtual void Open() = 0;
  virtual void Close() = 0;
  virtual int32_t GetClosedWidth() { return closedWidth_; }

  // The tooltip source takes the text of the action the toggle would
  // perform ("Close Brush Drawer" while open) and its listeners hear it
  // once.
  void UpdateToggleTooltip();

  bool IsOpen() const { return open_; }
  int32_t GetAnimationTime() const { return animationTime_; }
  int32_t GetOpenWidth() const { return openWidth_; }

 protected:
  bool open_ = false;
  int32_t animationTime_ = 0;
  int32_t closedWidth_ = kInitialClosedWidth;
  int32_t openWidth_ = kInitialOpenWidth;
};

// The toggle button's tooltip source: made once (later calls keep it), and
// gone again after the windows' reset. Null while not made.
void create_drawer_tooltip_source();
DataBinding::DataSource<std::wstring>* GetDrawerTooltipSource();
void destroy_drawer_tooltip_source();

// The background window's question: the closed width of `object` when it is
// a drawer.
bool QueryDrawerClosedWidth(IFrameworkObject* object, int32_t* width);

}  // namespace Quarn::Brushwerk::Framework
