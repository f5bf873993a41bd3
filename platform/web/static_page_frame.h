// The drawn page frame: a local XHTML page held as a DOM (page_document.h),
// laid out and drawn with CSS by the layout engine into the pixels of a
// borderless window of the simple class.
//
// The page is laid out again and drawn after every change (a load, an
// element operation, a variable a page function reads, a new view
// rectangle); a welcome page takes about a millisecond. A press in the
// window follows what lies under it: a link (FollowLink; target "_blank"
// asks for a new window), an <option> of a <select> that carries
// "data-command" (the command address followed by the option's index,
// counting from 0), a checkbox that carries "data-command" (toggled, then
// the address followed by "true" or "false").
//
// The page functions the frame provides (`name();`):
// - "loadImage": the element "glory-first" is shown and "glory" hidden when
//   the variable "global_glory_index" is "-1", the other way round
//   otherwise.
// - "reloadCopyright": the text of the element "version" becomes the
//   variable "global_version".
// - "setLeftFrame", "setRightFrame": the local page at the address in
//   "global_left_frame" or "global_right_frame" becomes the content of the
//   element "frame" and its load is reported; an address of the web is not
//   fetched.
// - "setFrame": the same with whichever of the two is set, left first.
//
// A style sheet named by <link rel="stylesheet" href=...> is read from a
// local file; images are PNG files. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/toolbox/events.h"
#include "platform/toolbox/surface.h"
#include "platform/web/page_document.h"
#include "platform/web/page_frame.h"

namespace bw::platform::web {

class PageLayout;

class StaticPageFrame final : public PageFrame {
 public:
  StaticPageFrame(const QDRect& global, bool scrolling);
  ~StaticPageFrame() override;

  WindowRef window() const override { return window_; }
  void Load(const std::string& address, bool scrolling) override;
  void Reload() override;
  bool scrolling() const override { return scrolling_; }
  std::string address() const override { return address_; }
  void SetViewFrame(const QDRect& view) override;
  void SetLoadNotification(FrameLoadCallback callback, void* context) override;
  bool EvaluateScript(const std::string& statement) override;
  void AddSelectOption(const std::string& element_id, const std::string& text) override;
  void SetElementChecked(const std::string& element_id, bool checked) override;
  bool SetElementInnerHTML(const std::string& element_id, const std::string& html) override;
  std::string Variable(const std::string& name) const override;

  // A press at a point of the view (view coordinates), as the window's
  // mouse-down handler passes it on; what it did.
  LinkOutcome PressAt(int32_t x, int32_t y);
  // The page as last drawn (tests, benchmarks); its height after layout.
  const Surface* surface() const { return surface_.get(); }
  int32_t laid_out_height() const;
  // The text of the page's DOM (tests).
  const PageDocument& document() const { return page_; }

 private:
  void Redraw();
  bool CallPageFunction(const std::string& name);
  bool PlaceSubPage(const std::string& address);

  WindowRef window_ = nullptr;
  std::unique_ptr<Surface> surface_;
  EventHandlerRef handler_ = 0;
  QDRect view_{0, 0, 0, 0};
  bool scrolling_ = false;
  std::string address_;
  PageDocument page_;
  std::vector<pugi::xml_node> nodes_;
  std::unique_ptr<PageLayout> layout_;
  FrameLoadCallback on_load_ = nullptr;
  void* on_load_context_ = nullptr;
};

}  // namespace bw::platform::web
