// The base of the splash screen and the welcome dialog: a borderless window
// showing a background picture and four lines of text (0 the major message,
// 1 the minor message, 2 the version, 3 the copyright), all read from files
// of the application's resources, so that the artwork changes without code.
//
// A derived window names its files (GetResourceName: kind 0 the layout, 1
// the background picture, 2 a sub-folder of the artwork folder or empty)
// and says how it presents itself (Present). Initialise reads the layout
// into the lines and the background picture (PNG), and sets the version
// line to kBrandedVersionText. The layout document's root may have any
// name; its children "major-message", "minor-message", "version" and
// "copyright" style the lines: the first child of that name when its
// "platform" is "mac", else the second of that name whatever its
// "platform" says, else none (the line keeps its defaults). Inside one, a
// "font" (size, face), a "color" (red, green, blue, alpha, 0..255) and a
// "layout" (x, y, width, height) each replace those fields; a missing
// attribute reads as 0. The copyright line's text is the string-table entry
// "Branding" / "Copyright".
//
// Drawing (Redraw) goes into the window's own surface through cairo: the
// background, then each non-empty line in its box, wrapped to the box's
// width and centred, opaque whatever the colour's alpha says, in the
// family named by the face, or the default sans family when no installed
// face carries that name. The window is an overlay window the size of the
// background, centred on the main display; Redraw sets its opacity.
//
// Main thread only.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/toolbox/cg/argb_image.h"
#include "platform/toolbox/qd.h"
#include "platform/toolbox/window.h"

class XmlNode;

namespace bw::platform {
class Surface;
}

struct BrandedText {
  QDRect bounds{0, 0, 0, 0};  // window pixels
  float size = 14.0f;         // points
  uint32_t colour = 0;        // 0xAARRGGBB; drawn opaque
  std::wstring text;          // empty: not drawn
  std::string face;           // font family name
};

// The version the splash shows and the welcome pages receive.
inline constexpr const wchar_t* kBrandedVersionText = L"1.0.0.127";

class CBrandedWindow {
 public:
  enum Line { kMajorMessage = 0, kMinorMessage = 1, kVersion = 2, kCopyright = 3 };
  enum ResourceKind { kLayoutResource = 0, kBackgroundResource = 1, kArtworkFolderResource = 2 };
  static constexpr int kLineCount = 4;

  CBrandedWindow();
  virtual ~CBrandedWindow();
  CBrandedWindow(const CBrandedWindow&) = delete;
  CBrandedWindow& operator=(const CBrandedWindow&) = delete;

  virtual void Initialise();
  // Makes and shows (when `show`) the window; false when there is none.
  virtual bool Present(bool show) = 0;
  // A non-empty text replaces line 0 or 1; then Redraw at full opacity.
  virtual void SetMessages(const std::wstring& major, const std::wstring& minor);
  // Nothing without a window or a background.
  virtual void Redraw(uint8_t alpha);
  // The bundle resource "Splash Screen" + "/Default/"; false when either
  // is missing.
  virtual bool GetResourceFolder(std::string* path);
  virtual void LoadBackground();
  virtual void ReleaseBackground();
  // True when the layout file was read and applied.
  virtual bool LoadLayout(BrandedText* lines);
  virtual void ReadTextStyle(XmlNode& element, BrandedText& line);
  virtual void DrawTexts(cairo_t* context, const BrandedText* lines, int count);
  virtual std::string GetResourceName(int kind) = 0;
  virtual bool ApplyLayout(XmlNode& document, BrandedText* lines);
  virtual void DrawBackground(cairo_t* context);

  // An overlay window the size of the background, centred on the main
  // display, shown when `show`; false when there is no background.
  bool CreateBrandedWindow(bool show);
  // The folder holding the layout and the background: the resource folder
  // followed by the kind 2 name (and "/" when that is not empty).
  bool GetArtworkFolder(std::string* path);

  BrandedText lines[kLineCount];
  bw::platform::WindowRef window = nullptr;
  bw::platform::cg::ArgbImage background;  // empty until loaded
  // How often the window was drawn (tests follow the drawing).
  uint32_t redraws = 0;

 protected:
  // The element of `name` the layout rule picks among `document`'s children.
  static XmlNode* PickLayoutElement(XmlNode& document, const char* name);

 private:
  // Whether the surface holds a drawing of what the window shows now: the
  // start sets a message for every content item it resolves, most of them
  // changing no line.
  bool DrawnAsNow() const;

  std::unique_ptr<bw::platform::Surface> surface_;
  // What the last whole drawing drew: its lines and its background's pixels
  // (false: nothing drawn since the background was loaded or released).
  bool drawn_ = false;
  BrandedText drawn_lines_[kLineCount];
  const uint32_t* drawn_background_ = nullptr;
};

// Draws `line` into its box (see above).
void DrawBrandedText(cairo_t* context, const BrandedText& line);
// The family a face name is drawn in: the name when an installed face
// carries it, else the default sans family.
std::string branded_text_family(const std::string& face);
// Draws `image` into (x, y, width, height) of the context, scaled; with a
// source rectangle only that part of the image (in image pixels).
void DrawImageInRect(cairo_t* context, const bw::platform::cg::ArgbImage& image, double sx,
                     double sy, double sw, double sh, double x, double y, double width,
                     double height);
