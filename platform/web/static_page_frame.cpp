#include "platform/web/static_page_frame.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <litehtml/litehtml.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "platform/os/fonts.h"
#include "platform/os/paths.h"
#include "platform/os/text.h"
#include "platform/toolbox/window_classes.h"

namespace bw::platform::web {

namespace {

// The layout engine's own defaults for the elements the pages use: which
// are blocks, what is hidden, the headings' sizes, list items, tables,
// links and the look of a <select> (its options as rows) and a checkbox.
constexpr const char* kBaseStyles = R"CSS(
html, address, blockquote, body, dd, div, dl, dt, fieldset, form, frame, frameset, h1, h2, h3,
h4, h5, h6, noframes, ol, p, ul, center, dir, hr, menu, pre, section, header, footer, nav,
article, aside, main, figure, figcaption { display: block; }
head, script, style, title, meta, link, [hidden] { display: none; }
body { margin: 8px; font-family: sans-serif; font-size: 13px; color: black; line-height: 1.2; }
h1 { font-size: 2em; margin: .67em 0; font-weight: bold; }
h2 { font-size: 1.5em; margin: .75em 0; font-weight: bold; }
h3 { font-size: 1.17em; margin: .83em 0; font-weight: bold; }
h4, h5, h6 { margin: 1.12em 0; font-weight: bold; }
p, ul, ol, dl { margin: 1em 0; }
ul, ol { padding-left: 30px; }
ul { list-style-type: disc; }
ol { list-style-type: decimal; }
li { display: list-item; }
b, strong, th { font-weight: bold; }
i, em, cite { font-style: italic; }
u { text-decoration: underline; }
a { color: #0645ad; text-decoration: underline; cursor: pointer; }
table { display: table; border-collapse: separate; border-spacing: 2px; }
tr { display: table-row; }
thead { display: table-header-group; }
tbody { display: table-row-group; }
td, th { display: table-cell; padding: 1px; vertical-align: inherit; }
img { display: inline-block; }
br { display: block; }
select { display: block; border: 1px solid #8a8a8a; padding: 1px; background-color: white; }
option { display: block; padding: 1px 4px; }
input { display: inline-block; width: 11px; height: 11px; border: 1px solid #555555;
        background-color: white; }
input[checked] { background-image: url(brushwerk-check-mark); background-repeat: no-repeat; }
)CSS";

// The tick a checked checkbox shows: drawn here, not read from a file.
constexpr const char* kCheckMarkImage = "brushwerk-check-mark";
constexpr int kCheckMarkSide = 11;

cairo_surface_t* make_check_mark() {
  cairo_surface_t* image =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kCheckMarkSide, kCheckMarkSide);
  cairo_t* cr = cairo_create(image);
  cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
  cairo_set_line_width(cr, 2.0);
  cairo_move_to(cr, 2.0, 5.5);
  cairo_line_to(cr, 4.5, 8.5);
  cairo_line_to(cr, 9.0, 2.0);
  cairo_stroke(cr);
  cairo_destroy(cr);
  return image;
}

struct FontRecord {
  cairo_font_face_t* face = nullptr;
  double size = 13;
  unsigned decoration = 0;
  int ascent = 0;
};

// The first family of a CSS family list, unquoted.
std::string first_family(const char* list) {
  std::string s = list != nullptr ? list : "";
  const size_t comma = s.find(',');
  if (comma != std::string::npos) s.resize(comma);
  s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return c == '"' || c == '\''; }),
          s.end());
  const size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
  return a == std::string::npos ? std::string("sans-serif") : s.substr(a, b - a + 1);
}

// The cairo face of a family and style: the face fontconfig picks for it
// (the default sans face when it knows none), opened with FreeType. Faces
// stay for the run, shared by every page: cairo may hold a face past the
// page that asked for it, so neither the faces nor the FreeType library
// are ever released.
cairo_font_face_t* font_face_for(const std::string& family, bool bold, bool italic) {
  static FT_Library library = nullptr;
  static std::map<std::string, cairo_font_face_t*>* faces =
      new std::map<std::string, cairo_font_face_t*>;
  const std::string key = family + (bold ? "|b" : "|") + (italic ? "i" : "");
  if (const auto it = faces->find(key); it != faces->end()) return it->second;
  cairo_font_face_t* face = nullptr;
  int32_t id = MatchFontFace(family, bold, italic);
  if (id < 0) id = MatchFontFace("sans-serif", bold, italic);
  if (id >= 0 && (library != nullptr || FT_Init_FreeType(&library) == 0)) {
    for (const InstalledFontFace& f : ListInstalledFontFaces()) {
      if (f.faceId != id) continue;
      FT_Face ft = nullptr;
      if (FT_New_Face(library, f.file.c_str(), f.index, &ft) == 0)
        face = cairo_ft_font_face_create_for_ft_face(ft, 0);
      break;
    }
  }
  // Without any face cairo's own default keeps the text measurable.
  if (face == nullptr)
    face =
        cairo_toy_font_face_create("sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  (*faces)[key] = face;
  return face;
}

void set_colour(cairo_t* cr, const litehtml::web_color& c) {
  cairo_set_source_rgba(cr, c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0);
}

}  // namespace

// The layout engine's document container: fonts and text through cairo's
// FreeType faces (found by fontconfig), boxes, borders and PNG images drawn
// with cairo, style sheets and images read from local files only.
class PageLayout final : public litehtml::document_container {
 public:
  PageLayout() {
    measure_surface_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
    measure_ = cairo_create(measure_surface_);
    context_.load_master_stylesheet(kBaseStyles);
  }
  ~PageLayout() {
    document_.reset();
    for (auto& [key, image] : images_)
      if (image != nullptr) cairo_surface_destroy(image);
    cairo_destroy(measure_);
    cairo_surface_destroy(measure_surface_);
  }
  PageLayout(const PageLayout&) = delete;
  PageLayout& operator=(const PageLayout&) = delete;

  void Build(const std::string& html, const std::string& base_address, int width, int height) {
    base_ = base_address;
    width_ = width;
    height_ = height;
    document_ = litehtml::document::createFromUTF8(html.c_str(), this, &context_);
    if (document_) document_->render(std::max(width, 1));
  }
  void Draw(cairo_t* cr, int width, int height) {
    if (!document_) return;
    const litehtml::position clip(0, 0, width, height);
    document_->draw(reinterpret_cast<litehtml::uint_ptr>(cr), 0, 0, &clip);
  }
  int Height() const { return document_ ? document_->height() : 0; }
  // The "data-node" numbers of the elements under the point, innermost
  // first.
  std::vector<int> NodesAt(int x, int y) const {
    std::vector<int> out;
    if (!document_ || !document_->root()) return out;
    for (litehtml::element::ptr el = document_->root()->get_element_by_point(x, y, x, y); el;
         el = el->parent()) {
      if (const char* n = el->get_attr("data-node")) out.push_back(std::atoi(n));
    }
    return out;
  }

  // ---- litehtml::document_container ----
  litehtml::uint_ptr create_font(const litehtml::tchar_t* face_name, int size, int weight,
                                 litehtml::font_style italic, unsigned int decoration,
                                 litehtml::font_metrics* fm) override {
    auto* font = new FontRecord;
    font->face =
        font_face_for(first_family(face_name), weight >= 600, italic == litehtml::fontStyleItalic);
    font->size = size;
    font->decoration = decoration;
    select_font(measure_, *font);
    cairo_font_extents_t fe;
    cairo_font_extents(measure_, &fe);
    cairo_text_extents_t xe;
    cairo_text_extents(measure_, "x", &xe);
    font->ascent = int(std::lround(fe.ascent));
    if (fm != nullptr) {
      fm->ascent = font->ascent;
      fm->descent = int(std::lround(fe.descent));
      fm->height = int(std::lround(fe.ascent + fe.descent));
      fm->x_height = int(std::lround(xe.height));
      fm->draw_spaces = decoration != 0;
    }
    return reinterpret_cast<litehtml::uint_ptr>(font);
  }
  void delete_font(litehtml::uint_ptr handle) override {
    auto* font = reinterpret_cast<FontRecord*>(handle);
    delete font;
  }
  int text_width(const litehtml::tchar_t* text, litehtml::uint_ptr handle) override {
    auto* font = reinterpret_cast<FontRecord*>(handle);
    if (font == nullptr || text == nullptr) return 0;
    select_font(measure_, *font);
    cairo_text_extents_t te;
    cairo_text_extents(measure_, text, &te);
    return int(std::lround(te.x_advance));
  }
  void draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text, litehtml::uint_ptr handle,
                 litehtml::web_color color, const litehtml::position& pos) override {
    auto* cr = reinterpret_cast<cairo_t*>(hdc);
    auto* font = reinterpret_cast<FontRecord*>(handle);
    if (font == nullptr || text == nullptr) return;
    begin_clip(cr);
    select_font(cr, *font);
    set_colour(cr, color);
    cairo_move_to(cr, pos.x, pos.y + font->ascent);
    cairo_show_text(cr, text);
    if ((font->decoration & litehtml::font_decoration_underline) != 0) {
      cairo_rectangle(cr, pos.x, pos.y + font->ascent + 1, pos.width, 1);
      cairo_fill(cr);
    }
    cairo_restore(cr);
  }
  int pt_to_px(int pt) const override { return pt; }
  int get_default_font_size() const override { return 13; }
  const litehtml::tchar_t* get_default_font_name() const override { return "sans-serif"; }
  void draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) override {
    auto* cr = reinterpret_cast<cairo_t*>(hdc);
    begin_clip(cr);
    set_colour(cr, marker.color);
    const double r = std::max(1.0, marker.pos.width / 2.5);
    cairo_arc(cr, marker.pos.x + marker.pos.width / 2.0, marker.pos.y + marker.pos.height / 2.0, r,
              0, 2 * M_PI);
    cairo_fill(cr);
    cairo_restore(cr);
  }
  void load_image(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, bool) override {
    image_for(src, baseurl);
  }
  void get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl,
                      litehtml::size& sz) override {
    cairo_surface_t* image = image_for(src, baseurl);
    sz.width = image != nullptr ? cairo_image_surface_get_width(image) : 0;
    sz.height = image != nullptr ? cairo_image_surface_get_height(image) : 0;
  }
  void draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) override {
    auto* cr = reinterpret_cast<cairo_t*>(hdc);
    begin_clip(cr);
    cairo_rectangle(cr, bg.clip_box.x, bg.clip_box.y, bg.clip_box.width, bg.clip_box.height);
    cairo_clip(cr);
    if (bg.color.alpha != 0) {
      set_colour(cr, bg.color);
      cairo_paint(cr);
    }
    if (cairo_surface_t* image =
            bg.image.empty() ? nullptr : image_for(bg.image.c_str(), bg.baseurl.c_str())) {
      const int iw = cairo_image_surface_get_width(image),
                ih = cairo_image_surface_get_height(image);
      const double sx = iw > 0 && bg.image_size.width > 0 ? double(bg.image_size.width) / iw : 1.0;
      const double sy =
          ih > 0 && bg.image_size.height > 0 ? double(bg.image_size.height) / ih : 1.0;
      cairo_translate(cr, bg.position_x, bg.position_y);
      cairo_scale(cr, sx, sy);
      cairo_set_source_surface(cr, image, 0, 0);
      if (bg.repeat != litehtml::background_repeat_no_repeat)
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_REPEAT);
      if (bg.repeat == litehtml::background_repeat_no_repeat) {
        cairo_rectangle(cr, 0, 0, iw, ih);
        cairo_fill(cr);
      } else {
        cairo_paint(cr);
      }
    }
    cairo_restore(cr);
  }
  void draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& b, const litehtml::position& p,
                    bool) override {
    auto* cr = reinterpret_cast<cairo_t*>(hdc);
    begin_clip(cr);
    const auto side = [cr](const litehtml::border& s, double x, double y, double w, double h) {
      if (s.width <= 0 || s.style == litehtml::border_style_none ||
          s.style == litehtml::border_style_hidden)
        return;
      set_colour(cr, s.color);
      cairo_rectangle(cr, x, y, w, h);
      cairo_fill(cr);
    };
    side(b.top, p.x, p.y, p.width, b.top.width);
    side(b.bottom, p.x, p.bottom() - b.bottom.width, p.width, b.bottom.width);
    side(b.left, p.x, p.y, b.left.width, p.height);
    side(b.right, p.right() - b.right.width, p.y, b.right.width, p.height);
    cairo_restore(cr);
  }
  void set_caption(const litehtml::tchar_t*) override {}
  void set_base_url(const litehtml::tchar_t* base_url) override {
    if (base_url != nullptr) base_ = ResolveAddress(base_, base_url);
  }
  void link(const std::shared_ptr<litehtml::document>& doc,
            const litehtml::element::ptr& el) override {
    const char* rel = el->get_attr("rel");
    const char* href = el->get_attr("href");
    if (rel == nullptr || href == nullptr || std::strcmp(rel, "stylesheet") != 0) return;
    std::string css;
    const std::string address = ResolveAddress(base_, href);
    if (ReadWholeFile(PathOfFileAddress(address), &css))
      doc->add_stylesheet(css.c_str(), address.c_str(), el->get_attr("media"));
  }
  void on_anchor_click(const litehtml::tchar_t*, const litehtml::element::ptr&) override {}
  void set_cursor(const litehtml::tchar_t*) override {}
  void transform_text(litehtml::tstring& text, litehtml::text_transform tt) override {
    for (char& c : text) {
      if (tt == litehtml::text_transform_uppercase)
        c = char(std::toupper(static_cast<unsigned char>(c)));
      else if (tt == litehtml::text_transform_lowercase)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    }
  }
  void import_css(litehtml::tstring& text, const litehtml::tstring& url,
                  litehtml::tstring& baseurl) override {
    const std::string address = ResolveAddress(baseurl.empty() ? base_ : baseurl, url);
    if (!ReadWholeFile(PathOfFileAddress(address), &text)) text.clear();
    baseurl = address;
  }
  void set_clip(const litehtml::position& pos, const litehtml::border_radiuses&, bool,
                bool) override {
    clips_.push_back(pos);
  }
  void del_clip() override {
    if (!clips_.empty()) clips_.pop_back();
  }
  void get_client_rect(litehtml::position& client) const override {
    client = litehtml::position(0, 0, width_, height_);
  }
  std::shared_ptr<litehtml::element> create_element(
      const litehtml::tchar_t*, const litehtml::string_map&,
      const std::shared_ptr<litehtml::document>&) override {
    return nullptr;
  }
  void get_media_features(litehtml::media_features& media) const override {
    media.type = litehtml::media_type_screen;
    media.width = media.device_width = width_;
    media.height = media.device_height = height_;
    media.color = 8;
    media.color_index = 0;
    media.monochrome = 0;
    media.resolution = 72;
  }
  void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override {
    language = "en";
    culture.clear();
  }

 private:
  static void select_font(cairo_t* cr, const FontRecord& font) {
    cairo_set_font_face(cr, font.face);
    cairo_set_font_size(cr, font.size);
  }
  // Saves the state and clips to every open clip box.
  void begin_clip(cairo_t* cr) {
    cairo_save(cr);
    for (const litehtml::position& c : clips_) {
      cairo_rectangle(cr, c.x, c.y, c.width, c.height);
      cairo_clip(cr);
    }
  }
  cairo_surface_t* image_for(const char* src, const char* baseurl) {
    if (src == nullptr || *src == 0) return nullptr;
    if (std::strcmp(src, kCheckMarkImage) == 0) {
      const auto it = images_.find(kCheckMarkImage);
      if (it != images_.end()) return it->second;
      return images_[kCheckMarkImage] = make_check_mark();
    }
    const std::string base =
        baseurl != nullptr && *baseurl != 0 ? ResolveAddress(base_, baseurl) : base_;
    const std::string path = PathOfFileAddress(ResolveAddress(base, src));
    if (path.empty()) return nullptr;
    const auto it = images_.find(path);
    if (it != images_.end()) return it->second;
    cairo_surface_t* image = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(image);
      image = nullptr;
    }
    images_[path] = image;
    return image;
  }

  litehtml::context context_;
  litehtml::document::ptr document_;
  std::string base_;
  int width_ = 0, height_ = 0;
  cairo_surface_t* measure_surface_ = nullptr;
  cairo_t* measure_ = nullptr;
  std::vector<litehtml::position> clips_;
  std::map<std::string, cairo_surface_t*> images_;
};

namespace {

OSStatus page_frame_window_event(EventHandlerCallRef, EventRef event, void* user) {
  auto* frame = static_cast<StaticPageFrame*>(user);
  HIPoint global{};
  if (frame == nullptr || frame->window() == nullptr ||
      GetEventParameter(event, kEventParamMouseLocation, typeHIPoint, &global) != kNoErr)
    return kEventNotHandledErr;
  const RegionRect& b = frame->window()->bounds;
  frame->PressAt(int32_t(global.x) - b.left, int32_t(global.y) - b.top);
  return kEventNotHandledErr;
}

}  // namespace

StaticPageFrame::StaticPageFrame(const QDRect& global, bool scrolling)
    : scrolling_(scrolling), layout_(std::make_unique<PageLayout>()) {
  if (CreateNewWindow(kSimpleWindowClass, kWindowNoShadowAttribute | kWindowNoConstrainAttribute,
                      &global, &window_) != kNoErr)
    window_ = nullptr;
  if (window_ == nullptr) return;
  // No frame and no title bar: the page is all the window shows.
  window_->definition_id = kPlainWindowDefinition;
  const int32_t w = std::max(0, global.right - global.left);
  const int32_t h = std::max(0, global.bottom - global.top);
  surface_ = std::make_unique<Surface>(w, h);
  window_->surface = surface_.get();
  view_ = QDRect{0, 0, int16_t(h), int16_t(w)};
  const EventTypeSpec types[] = {{kEventClassMouse, kEventMouseDown}};
  InstallEventHandler(GetWindowEventTarget(window_), NewEventHandlerUPP(&page_frame_window_event),
                      1, types, this, &handler_);
}

StaticPageFrame::~StaticPageFrame() {
  if (window_ == nullptr) return;
  window_->surface = nullptr;
  DisposeWindow(window_);
}

void StaticPageFrame::Load(const std::string& address, bool scrolling) {
  if (window_ == nullptr) return;
  scrolling_ = scrolling;
  const std::string path = PathOfFileAddress(address);
  if (path.empty()) return;
  std::string text;
  address_ = address;
  if (!ReadWholeFile(path, &text) || !page_.Parse(text)) page_.Parse("<html><body/></html>");
  Redraw();
  if (on_load_ != nullptr) on_load_(address_.c_str(), on_load_context_);
}

void StaticPageFrame::Reload() {
  if (!address_.empty()) Load(address_, scrolling_);
}

void StaticPageFrame::SetViewFrame(const QDRect& view) {
  view_ = view;
  Redraw();
}

void StaticPageFrame::SetLoadNotification(FrameLoadCallback callback, void* context) {
  on_load_ = callback;
  on_load_context_ = context;
}

bool StaticPageFrame::EvaluateScript(const std::string& statement) {
  if (window_ == nullptr) return false;
  const PageStatement st = ParsePageStatement(statement);
  switch (st.kind) {
    case PageStatement::kAssign:
      page_.SetVariable(st.name, st.value);
      return true;
    case PageStatement::kCall:
      return CallPageFunction(st.name);
    case PageStatement::kNone:
      break;
  }
  return false;
}

void StaticPageFrame::AddSelectOption(const std::string& element_id, const std::string& text) {
  if (window_ == nullptr) return;
  page_.AddSelectOption(element_id, text);
  Redraw();
}

void StaticPageFrame::SetElementChecked(const std::string& element_id, bool checked) {
  if (window_ == nullptr) return;
  page_.SetChecked(element_id, checked);
  Redraw();
}

bool StaticPageFrame::SetElementInnerHTML(const std::string& element_id, const std::string& html) {
  if (window_ == nullptr || !page_.SetInnerHTML(element_id, html)) return false;
  Redraw();
  return true;
}

std::string StaticPageFrame::Variable(const std::string& name) const {
  return page_.Variable(name);
}

int32_t StaticPageFrame::laid_out_height() const {
  return layout_->Height();
}

LinkOutcome StaticPageFrame::PressAt(int32_t x, int32_t y) {
  if (window_ == nullptr) return LinkOutcome::kIgnored;
  for (const int n : layout_->NodesAt(x - view_.left, y - view_.top)) {
    if (n < 0 || size_t(n) >= nodes_.size()) continue;
    pugi::xml_node node = nodes_[size_t(n)];
    const std::string tag = node.name();
    if (tag == "a" && node.attribute("href")) {
      const std::string href = node.attribute("href").value();
      return FollowLink(*this, address_, href,
                        std::string(node.attribute("target").value()) == "_blank");
    }
    if (tag == "option" && node.parent().attribute("data-command")) {
      int index = 0;
      for (pugi::xml_node o = node.previous_sibling("option"); o; o = o.previous_sibling("option"))
        ++index;
      const std::string command = node.parent().attribute("data-command").value();
      return FollowLink(*this, address_, command + std::to_string(index), false);
    }
    if (tag == "input" && node.attribute("data-command")) {
      const bool checked = node.attribute("checked").empty();
      const std::string command = node.attribute("data-command").value();
      node.remove_attribute("checked");
      if (checked) node.append_attribute("checked").set_value("checked");
      Redraw();
      return FollowLink(*this, address_, command + (checked ? "true" : "false"), false);
    }
  }
  return LinkOutcome::kIgnored;
}

bool StaticPageFrame::CallPageFunction(const std::string& name) {
  if (name == "loadImage") {
    const bool first = page_.Variable("global_glory_index") == "-1";
    for (const auto& [id, hidden] : {std::pair{"glory-first", !first}, std::pair{"glory", first}}) {
      pugi::xml_node e = page_.ElementById(id);
      if (e.empty()) continue;
      e.remove_attribute("hidden");
      if (hidden) e.append_attribute("hidden").set_value("hidden");
    }
    Redraw();
    return true;
  }
  if (name == "reloadCopyright") {
    SetElementInnerHTML("version", EscapeMarkupText(page_.Variable("global_version")));
    return true;
  }
  if (name == "setLeftFrame") return PlaceSubPage(page_.Variable("global_left_frame"));
  if (name == "setRightFrame") return PlaceSubPage(page_.Variable("global_right_frame"));
  if (name == "setFrame") {
    const std::string left = page_.Variable("global_left_frame");
    return PlaceSubPage(!left.empty() ? left : page_.Variable("global_right_frame"));
  }
  return false;
}

bool StaticPageFrame::PlaceSubPage(const std::string& address) {
  if (address.empty()) return false;
  const std::string resolved = ResolveAddress(address_, address);
  const std::string path = PathOfFileAddress(resolved);
  if (path.empty()) return true;  // the web: never fetched
  std::string text;
  PageDocument sub;
  if (!ReadWholeFile(path, &text) || !sub.Parse(text)) return false;
  if (!page_.SetInnerFromPage("frame", sub)) return false;
  Redraw();
  if (on_load_ != nullptr) on_load_(resolved.c_str(), on_load_context_);
  return true;
}

void StaticPageFrame::Redraw() {
  if (window_ == nullptr || surface_ == nullptr) return;
  const int w = std::max(0, view_.right - view_.left), h = std::max(0, view_.bottom - view_.top);
  layout_->Build(page_.LayoutHtml(&nodes_), address_, w, h);
  uint32_t* pixels = surface_->pixels();
  std::fill(pixels, pixels + size_t(surface_->width()) * size_t(surface_->height()), 0xFFFFFFu);
  if (surface_->width() > 0 && surface_->height() > 0) {
    cairo_surface_t* target = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(pixels), CAIRO_FORMAT_RGB24, surface_->width(),
        surface_->height(), surface_->row_bytes());
    cairo_t* cr = cairo_create(target);
    cairo_rectangle(cr, view_.left, view_.top, w, h);
    cairo_clip(cr);
    cairo_translate(cr, view_.left, view_.top);
    layout_->Draw(cr, w, h);
    cairo_destroy(cr);
    cairo_surface_flush(target);
    cairo_surface_destroy(target);
  }
  InvalWindowRegion(window_, Region(window_->bounds));
}

}  // namespace bw::platform::web
