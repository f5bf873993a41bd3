// The web frames of the welcome dialog (and of any window that shows a page
// over itself): `CWebControl`, one page frame (platform/web/page_frame.h) in
// a borderless window floating over a rectangle of its host window, with
// the script bridge the application talks to the page through, and the
// URL command table every frame's command links reach.
//
// Command links: a page's "brushwerk:" link is never loaded; the frame hands
// it to the one protocol handler of the application, which EnsureWindow
// sets to DispatchUrlCommand for every frame, so all frames share one table.
// DispatchUrlCommand cuts the address to 1023 characters and calls the
// handler of the first registered prefix it begins with (byte-wise, case
// matters). Registering a prefix already registered with the same handler
// adds nothing, so a dialog that registers its prefixes at every showing
// does not grow the table.
//
// The bridge: SetVariable assigns a double-quoted string to a page variable
// (backslash and quote escaped, line breaks as escapes; the statement is
// cut at 1023 characters), CallFunction calls a page function, and the
// element calls find their element by id and do nothing without it.
//
// A frame has no window until EnsureWindow, LoadPageFile or Show makes it;
// destruction disposes of it. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/toolbox/qd.h"
#include "platform/toolbox/window.h"
#include "platform/web/page_frame.h"

class CWebControl {
 public:
  // Told the address a page (or a part placed into it) was loaded from.
  using FrameLoadProc = void (*)(const char* address);

  CWebControl(bw::platform::WindowRef host, const QDRect& bounds, bool scrolling, bool option);
  CWebControl(bw::platform::WindowRef host, const QDRect& bounds);
  explicit CWebControl(bw::platform::WindowRef host);
  virtual ~CWebControl();
  CWebControl(const CWebControl&) = delete;
  CWebControl& operator=(const CWebControl&) = delete;

  void EnsureWindow();
  // The page file at `path`, `relative` (a query such as "?lang=English",
  // or a path) resolved against its address.
  void LoadPageFile(const std::string& path, const std::string& relative);
  bool Show(bool show);
  void Reload();
  // The window becomes `rect` (host content coordinates) clipped to `clip`;
  // the page keeps the whole rectangle, 3 pixels in at each side, so a
  // clipped frame shows the part of the page inside the clip.
  void SetFrameBounds(const QDRect& rect, const QDRect& clip);
  void SetFrameLoadNotification(FrameLoadProc callback);
  void SetVariable(const std::string& name, const std::string& value);
  void CallFunction(const std::string& name);
  void AddOption(const std::string& element_id, const std::string& text);
  void SetChecked(const std::string& element_id, bool checked);
  void SetInnerHTML(const std::string& element_id, const std::string& html);
  bw::platform::WindowRef GetWindow() const;

  const QDRect& bounds() const { return bounds_; }
  int16_t width() const { return width_; }
  int16_t height() const { return height_; }
  // The flag given at construction; no operation here reads it.
  bool option() const { return option_; }
  // The page frame; null before the window is made (tests).
  bw::platform::web::PageFrame* frame() const { return frame_.get(); }

 private:
  static void frame_loaded(const char* address, void* context);

  QDRect bounds_{0, 0, 0, 0};
  int16_t width_ = 0, height_ = 0;
  bw::platform::WindowRef host_ = nullptr;
  bool scrolling_ = false;
  bool option_ = false;
  std::unique_ptr<bw::platform::web::PageFrame> frame_;
  FrameLoadProc on_load_ = nullptr;
};

// Frames made in this run.
int32_t web_controls_created();

// ---- The URL command table ------------------------------------------------

// A command's handler gets the address (at most 1023 characters, in a
// buffer it may change) and answers what DispatchUrlCommand answers.
using UrlCommandHandler = int (*)(char* url);
struct UrlCommandEntry {
  const char* prefix;  // cut to 255 characters
  UrlCommandHandler handler;
};
void RegisterUrlCommands(const UrlCommandEntry* entries, size_t count);
// The first matching entry's answer; 0 when no prefix matches.
int DispatchUrlCommand(const char* url);
size_t url_command_count();
// Whether some registered prefix begins the address.
bool url_command_matches(const char* url);
// Tests: an empty table and no frames counted.
void reset_web_controls_for_tests();
