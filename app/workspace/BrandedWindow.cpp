#include "app/workspace/BrandedWindow.h"

#include <cairo.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <utility>
#include <vector>

#include "app/databinding/XmlNode.h"
#include "app/services/StringTables.h"
#include "foundation/TVXStringUTF8.h"
#include "foundation/VXBundle.h"
#include "platform/os/fonts.h"
#include "platform/os/paths.h"
#include "platform/toolbox/cg/context.h"
#include "platform/toolbox/cg/picture_codecs.h"
#include "platform/toolbox/display.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/window_classes.h"

namespace {

namespace bp = bw::platform;

constexpr const char* kLineElements[CBrandedWindow::kLineCount] = {"major-message", "minor-message",
                                                                   "version", "copyright"};

int attribute_int(XmlNode& element, const char* name) {
  return std::atoi(element.GetAttribute(name).c_str());
}
double attribute_real(XmlNode& element, const char* name) {
  return std::atof(element.GetAttribute(name).c_str());
}

// A glyph's outline appended to cairo's path at the pen on the baseline
// (the outline's y grows upwards, cairo's downwards); with no context it
// only measures.
class GlyphPath final : public bp::GlyphPathSink {
 public:
  GlyphPath(cairo_t* cr, double baseline) : cr_(cr), baseline_(baseline) {}
  void set_pen(double pen) { pen_ = pen; }
  void MoveTo(float x, float y) override {
    if (cr_ != nullptr) cairo_move_to(cr_, pen_ + x, baseline_ - y);
  }
  void LineTo(float x, float y) override {
    if (cr_ != nullptr) cairo_line_to(cr_, pen_ + x, baseline_ - y);
  }
  void QuadTo(float cx, float cy, float x, float y) override {
    if (cr_ == nullptr) return;
    double x0 = 0, y0 = 0;
    cairo_get_current_point(cr_, &x0, &y0);
    const double qx = pen_ + cx, qy = baseline_ - cy, ex = pen_ + x, ey = baseline_ - y;
    cairo_curve_to(cr_, x0 + 2.0 / 3.0 * (qx - x0), y0 + 2.0 / 3.0 * (qy - y0),
                   ex + 2.0 / 3.0 * (qx - ex), ey + 2.0 / 3.0 * (qy - ey), ex, ey);
  }
  void CubicTo(float c1x, float c1y, float c2x, float c2y, float x, float y) override {
    if (cr_ != nullptr)
      cairo_curve_to(cr_, pen_ + c1x, baseline_ - c1y, pen_ + c2x, baseline_ - c2y, pen_ + x,
                     baseline_ - y);
  }
  void Close() override {
    if (cr_ != nullptr) cairo_close_path(cr_);
  }

 private:
  cairo_t* cr_;
  double baseline_;
  double pen_ = 0;
};

// Lays `text` on the path from `left` (nothing drawn without a context);
// answers its width.
double lay_text(cairo_t* cr, int32_t face, float size, const std::wstring& text, double left,
                double baseline) {
  GlyphPath path(cr, baseline);
  double pen = left;
  for (wchar_t c : text) {
    path.set_pen(pen);
    bp::GlyphMetrics glyph;
    if (bp::DecomposeFontGlyph(face, uint32_t(c), size, path, glyph)) pen += glyph.advanceX;
  }
  return pen - left;
}

// The words of `text` broken into lines no wider than `width` where a line
// can be broken at a space; a word wider than the box stays whole.
std::vector<std::wstring> wrapped_lines(int32_t face, float size, const std::wstring& text,
                                        double width) {
  std::vector<std::wstring> out;
  std::wstring line;
  size_t at = 0;
  while (at <= text.size()) {
    const size_t end = std::min(text.find_first_of(L" \n", at), text.size());
    const std::wstring word = text.substr(at, end - at);
    std::wstring tried = line;
    if (!tried.empty()) tried += L' ';
    tried += word;
    if (!line.empty() && lay_text(nullptr, face, size, tried, 0, 0) > width) {
      out.push_back(line);
      line = word;
    } else {
      line = std::move(tried);
    }
    if (end < text.size() && text[end] == L'\n') {
      out.push_back(line);
      line.clear();
    }
    at = end + 1;
  }
  if (!line.empty()) out.push_back(line);
  return out;
}

}  // namespace

CBrandedWindow::CBrandedWindow() {
  lines[kMajorMessage].bounds = QDRect{320, 380, 340, 530};
  lines[kMinorMessage].bounds = QDRect{340, 380, 360, 530};
  lines[kVersion].bounds = QDRect{320, 530, 340, 605};
  lines[kCopyright].bounds = QDRect{365, 30, 465, 605};
}

CBrandedWindow::~CBrandedWindow() {
  ReleaseBackground();
  if (window != nullptr) {
    window->surface = nullptr;
    bp::DisposeWindow(window);
    window = nullptr;
  }
}

void CBrandedWindow::Initialise() {
  LoadLayout(lines);
  LoadBackground();
  lines[kVersion].text = kBrandedVersionText;
}

void CBrandedWindow::SetMessages(const std::wstring& major, const std::wstring& minor) {
  if (!major.empty()) lines[kMajorMessage].text = major;
  if (!minor.empty()) lines[kMinorMessage].text = minor;
  Redraw(255);
}

bool CBrandedWindow::DrawnAsNow() const {
  if (!drawn_ || drawn_background_ != background.pixels.data()) return false;
  for (int i = 0; i < kLineCount; ++i) {
    const BrandedText &a = lines[i], &b = drawn_lines_[i];
    if (a.text != b.text || a.face != b.face || a.size != b.size || a.colour != b.colour ||
        a.bounds.top != b.bounds.top || a.bounds.left != b.bounds.left ||
        a.bounds.bottom != b.bounds.bottom || a.bounds.right != b.bounds.right)
      return false;
  }
  return true;
}

void CBrandedWindow::Redraw(uint8_t alpha) {
  if (window == nullptr || background.IsEmpty() || surface_ == nullptr) return;
  if (DrawnAsNow()) {
    bp::SetWindowAlpha(window, float(alpha) / 255.0f);
    ++redraws;
    return;
  }
  std::fill(surface_->pixels(),
            surface_->pixels() + size_t(surface_->width()) * size_t(surface_->height()), 0u);
  cairo_surface_t* target = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(surface_->pixels()), CAIRO_FORMAT_ARGB32, surface_->width(),
      surface_->height(), surface_->row_bytes());
  cairo_t* cr = cairo_create(target);
  if (cairo_status(cr) == CAIRO_STATUS_SUCCESS) {
    DrawBackground(cr);
    DrawTexts(cr, lines, kLineCount);
  }
  cairo_destroy(cr);
  cairo_surface_flush(target);
  cairo_surface_destroy(target);
  drawn_ = true;
  std::copy(lines, lines + kLineCount, drawn_lines_);
  drawn_background_ = background.pixels.data();
  bp::SetWindowAlpha(window, float(alpha) / 255.0f);
  ++redraws;
}

bool CBrandedWindow::GetResourceFolder(std::string* path) {
  TVXStringUTF8 found;
  if (!FindBundleResourcePath(TVXStringUTF8("Splash Screen"), found)) return false;
  std::string folder = found.UTF8String();
  if (folder.empty()) return false;
  if (folder.back() != '/') folder += '/';
  folder += "Default/";
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) return false;
  *path = folder;
  return true;
}

bool CBrandedWindow::GetArtworkFolder(std::string* path) {
  std::string folder;
  if (!GetResourceFolder(&folder)) return false;
  const std::string sub = GetResourceName(kArtworkFolderResource);
  if (!sub.empty()) folder += sub + "/";
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) return false;
  *path = folder;
  return true;
}

void CBrandedWindow::LoadBackground() {
  drawn_ = false;
  std::string folder;
  if (!GetArtworkFolder(&folder)) return;
  std::string bytes;
  if (!bp::ReadWholeFile(folder + GetResourceName(kBackgroundResource), &bytes)) return;
  background = bp::cg::DecodePngBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

void CBrandedWindow::ReleaseBackground() {
  background = bp::cg::ArgbImage{};
  drawn_ = false;
}

bool CBrandedWindow::LoadLayout(BrandedText* into) {
  std::string folder;
  if (!GetArtworkFolder(&folder)) return false;
  XmlNode* root = nullptr;
  bool applied = false;
  if (XmlNode::LoadFile(root, folder + GetResourceName(kLayoutResource)) && root != nullptr)
    applied = ApplyLayout(*root, into);
  delete root;
  return applied;
}

XmlNode* CBrandedWindow::PickLayoutElement(XmlNode& document, const char* name) {
  XmlNode* first = document.FindNthChild(name, 0);
  if (first == nullptr || first->GetAttribute("platform") == "mac") return first;
  return document.FindNthChild(name, 1);
}

void CBrandedWindow::ReadTextStyle(XmlNode& element, BrandedText& line) {
  if (XmlNode* font = element.FindChild("font")) {
    line.size = float(attribute_real(*font, "size"));
    line.face = font->GetAttribute("face");
  }
  if (XmlNode* color = element.FindChild("color")) {
    const auto byte = [&](const char* name) {
      return uint32_t(attribute_int(*color, name)) & 0xFF;
    };
    line.colour = byte("alpha") << 24 | byte("red") << 16 | byte("green") << 8 | byte("blue");
  }
  if (XmlNode* layout = element.FindChild("layout")) {
    const int x = attribute_int(*layout, "x");
    const int y = attribute_int(*layout, "y");
    line.bounds.left = bp::clamp_to_int16(x);
    line.bounds.top = bp::clamp_to_int16(y);
    line.bounds.right = bp::clamp_to_int16(int64_t(x) + attribute_int(*layout, "width"));
    line.bounds.bottom = bp::clamp_to_int16(int64_t(y) + attribute_int(*layout, "height"));
  }
}

bool CBrandedWindow::ApplyLayout(XmlNode& document, BrandedText* into) {
  for (int i = 0; i < kLineCount; ++i) {
    XmlNode* element = PickLayoutElement(document, kLineElements[i]);
    if (element == nullptr) continue;
    ReadTextStyle(*element, into[i]);
    if (i == kCopyright) into[i].text = GetStringTables().Lookup(L"Branding", L"Copyright");
  }
  return true;
}

void CBrandedWindow::DrawTexts(cairo_t* context, const BrandedText* from, int count) {
  for (int i = 0; i < count; ++i)
    if (!from[i].text.empty()) DrawBrandedText(context, from[i]);
}

void CBrandedWindow::DrawBackground(cairo_t* context) {
  DrawImageInRect(context, background, 0, 0, background.width, background.height, 0, 0,
                  background.width, background.height);
}

bool CBrandedWindow::CreateBrandedWindow(bool show) {
  if (background.IsEmpty()) return false;
  const QDRect bounds{0, 0, bp::clamp_to_int16(background.height),
                      bp::clamp_to_int16(background.width)};
  bp::WindowRef made = nullptr;
  if (bp::CreateNewWindow(bp::kOverlayWindowClass, bp::kWindowNoAttributes, &bounds, &made) != 0 ||
      made == nullptr)
    return false;
  surface_ = std::make_unique<bp::Surface>(background.width, background.height);
  drawn_ = false;
  window = made;
  window->surface = surface_.get();
  const bp::RegionRect screen = bp::Displays()[size_t(bp::MainDisplayIndex())].bounds;
  bp::MoveWindow(
      window, bp::clamp_to_int16(screen.left + (screen.right - screen.left - background.width) / 2),
      bp::clamp_to_int16(screen.top + (screen.bottom - screen.top - background.height) / 2), false);
  if (show) bp::ShowWindow(window);
  return true;
}

std::string branded_text_family(const std::string& face) {
  if (!face.empty() && bp::FontFamilyNumber(face) != 0) return face;
  return bp::FontFamilyName(bp::ApplicationFontFamily());
}

void DrawBrandedText(cairo_t* cr, const BrandedText& line) {
  const int32_t face = bp::MatchFontFace(branded_text_family(line.face), false, false);
  // The size is whole points, as the older text boxes took it.
  const int32_t size = int32_t(line.size);
  bp::FontSizeMetrics metrics;
  if (face < 0 || size < 1 || !bp::GetFontSizeMetrics(face, size, metrics)) return;
  cairo_save(cr);
  const double left = line.bounds.left, top = line.bounds.top;
  const double width = double(line.bounds.right) - left;
  const double height = double(line.bounds.bottom) - top;
  cairo_rectangle(cr, left, top, width, height);
  cairo_clip(cr);
  cairo_new_path(cr);
  double baseline = top + metrics.ascent;
  for (const std::wstring& text : wrapped_lines(face, float(size), line.text, width)) {
    const double measured = lay_text(nullptr, face, float(size), text, 0, 0);
    lay_text(cr, face, float(size), text, left + (width - measured) / 2.0, baseline);
    baseline += metrics.ascent + metrics.descent + metrics.leading;
  }
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  cairo_set_source_rgba(cr, double((line.colour >> 16) & 0xFF) / 255.0,
                        double((line.colour >> 8) & 0xFF) / 255.0,
                        double(line.colour & 0xFF) / 255.0, 1.0);
  cairo_fill(cr);
  cairo_restore(cr);
}

void DrawImageInRect(cairo_t* cr, const bp::cg::ArgbImage& image, double sx, double sy, double sw,
                     double sh, double x, double y, double width, double height) {
  if (image.IsEmpty() || sw <= 0 || sh <= 0 || width <= 0 || height <= 0) return;
  cairo_surface_t* source = bp::cg::premultiplied_surface(image);
  if (source == nullptr) return;
  cairo_save(cr);
  cairo_rectangle(cr, x, y, width, height);
  cairo_clip(cr);
  cairo_translate(cr, x, y);
  cairo_scale(cr, width / sw, height / sh);
  cairo_set_source_surface(cr, source, -sx, -sy);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_surface_destroy(source);
}
