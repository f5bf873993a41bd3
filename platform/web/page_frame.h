// The page frame: one local page shown in a borderless window of its own
// that floats over a host window. This is the program's stand-in for a web
// engine, and the only way its windows show HTML.
//
// What a frame is, and what it is not:
// - A page is an XHTML file of the application's resources. It is parsed
//   into a DOM (element ids, <select> options, "checked", inner HTML
//   replaced by parsing the new text) and laid out and drawn with CSS into
//   the window's pixels. Images are PNG files beside the page.
// - There is no script engine. EvaluateScript understands two statement
//   forms only: `name = "text";` (a double-quoted string with \\, \", \n,
//   \r and \t escapes) stores a page variable, and `name();` calls a page
//   function the frame itself provides (static_page_frame.h lists them).
//   Anything else is ignored.
// - Nothing is fetched from the network. An address that is not a file is
//   not loaded (and so reports no load); links to the web open in the
//   user's browser (FollowLink).
//
// Load completion is reported, per frame, to the frame's load notification
// with the address the load began with; a sub-page placed by a page
// function is reported the same way with its own address.
//
// Frames are made by CreatePageFrame, which tests can point at a recording
// frame of their own. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/toolbox/qd.h"
#include "platform/toolbox/window.h"

namespace bw::platform::web {

// Told the loaded page's address (NUL-terminated); `context` as given.
using FrameLoadCallback = void (*)(const char* address, void* context);

class PageFrame {
 public:
  virtual ~PageFrame() = default;

  // The frame's window: borderless, hidden until shown, its content the
  // bounds the frame was made with. Null when none could be made; every
  // other call then does nothing.
  virtual WindowRef window() const = 0;
  // Loads the page at a "file:" address (a query is kept but not read);
  // `scrolling` says whether the page may scroll. Any other address loads
  // nothing.
  virtual void Load(const std::string& address, bool scrolling) = 0;
  virtual void Reload() = 0;
  // The scrolling flag of the last load.
  virtual bool scrolling() const = 0;
  // The address of the page shown; empty before the first load.
  virtual std::string address() const = 0;
  // The page's rectangle inside the window (window coordinates).
  virtual void SetViewFrame(const QDRect& view) = 0;
  virtual void SetLoadNotification(FrameLoadCallback callback, void* context) = 0;
  // Runs one statement of the two forms above; false when it is neither.
  virtual bool EvaluateScript(const std::string& statement) = 0;
  // Appends <option>text</option> to the element with that id.
  virtual void AddSelectOption(const std::string& element_id, const std::string& text) = 0;
  virtual void SetElementChecked(const std::string& element_id, bool checked) = 0;
  // Replaces the children of the element with that id by the parsed HTML;
  // false when there is no such element (or the text does not parse).
  virtual bool SetElementInnerHTML(const std::string& element_id, const std::string& html) = 0;
  // A page variable as the last assignment left it; empty when unset.
  virtual std::string Variable(const std::string& name) const = 0;
};

// A frame whose window's content is `global` (global coordinates).
std::unique_ptr<PageFrame> CreatePageFrame(const QDRect& global, bool scrolling);
using PageFrameMaker = std::unique_ptr<PageFrame> (*)(const QDRect& global, bool scrolling);
// Tests: frames come from `maker` (null: the drawn page frame again).
void set_page_frame_maker_for_tests(PageFrameMaker maker);

// The one handler of command addresses ("brushwerk:" links) for every
// frame of the application; null: such links are dropped.
using UrlProtocolHandler = void (*)(const char* url);
void SetUrlProtocolHandler(UrlProtocolHandler handler);
UrlProtocolHandler url_protocol_handler();

// What following a link did.
enum class LinkOutcome {
  kCommand,   // a command address, handed to the protocol handler
  kRefused,   // a command address from a page that may not send commands
  kExternal,  // opened in the user's browser
  kLoaded,    // a local page, loaded into the frame
  kIgnored,   // nothing to do (empty, unknown scheme, no handler)
};
// A link the user followed in `frame`, whose page is at `page_address`.
// A command address ("brushwerk:", scheme in any case) never loads; it
// reaches the protocol handler only from a local page of the resources
// folder, so that a page from anywhere else cannot open files, quit or
// change settings. Web addresses and links that ask for a new window open in
// the browser; a relative address is resolved against the page.
LinkOutcome FollowLink(PageFrame& frame, const std::string& page_address, const std::string& href,
                       bool new_window);

// The "file:" address of a path, and the path of a "file:" address (its
// query and fragment dropped, %-escapes decoded); empty when not one.
std::string FileAddress(const std::string& path);
std::string PathOfFileAddress(const std::string& address);
// `relative` resolved against `base`: an absolute address is kept, a
// query-only text keeps the base's path and replaces its query, a path is
// resolved against the base's folder.
std::string ResolveAddress(const std::string& base, const std::string& relative);
// True for a "file:" address of a file inside the resources folder.
bool IsLocalResourceAddress(const std::string& address);

}  // namespace bw::platform::web
