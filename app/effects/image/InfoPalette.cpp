#include "app/effects/image/InfoPalette.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

#include "app/colour/CurrentColours.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/DocumentChanged.h"
#include "app/document/model/LayerThumbnailCache.h"
#include "app/document/model/Picture.h"
#include "app/document/view/ViewState.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/menus/PaletteProcedures.h"
#include "app/palettes/LegacyPaletteTable.h"
#include "app/palettes/PaletteObject.h"
#include "app/palettes/PanelHost.h"
#include "app/palettes/SelectorDrawing.h"
#include "app/printing/PrintCommand.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/DialogFields.h"
#include "app/services/GeneralPreferencesRecord.h"
#include "app/services/NumberFormat.h"
#include "app/services/PixelMaps.h"
#include "app/services/ResourceFileHelpers.h"
#include "app/services/StringTables.h"
#include "app/tools/ToolChoice.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/surface.h"
#include "rip/CompositeHelpers.h"

namespace fximage {
namespace info_palette_detail {

constexpr int16_t kPreview = 355, kDocinfo = 356, kXY = 357, kWH = 358, kTL = 359, kBR = 360;
constexpr int16_t kHsvIcon = 361, kRgbIcon = 362, kBrIcon = 363, kTlIcon = 364;
constexpr int16_t kConditionActual = 121, kConditionPage = 124;
constexpr int16_t kPerspectiveGridTool = 25, kDropperTool = 29;
constexpr int16_t kLabelTable = 9878, kUnitTable = 6;
constexpr int16_t kPixelsUnit = 1;
constexpr int16_t kCanvasPreview = 0, kPagePreview = 1;
constexpr uint32_t kGrey = 0xAAAAAA, kBlack = 0x000000, kWhite = 0xFFFFFF;

struct State {
  int16_t colour_mode = kInfoActualValues;
  int16_t page_preview = 0;
  LayerThumbnailCache* thumbnails = nullptr;
  // A change marked since the preview last followed; its redraw waits for
  // this timer.
  bw::platform::EventLoopTimerRef marked_refresh = 0;
};
State& state() {
  static State s;
  return s;
}

bool corner_tool(int16_t tool) {
  constexpr int16_t kCornerTools[] = {2, 4, 5, 9, 10, 13, 14};
  return std::find(std::begin(kCornerTools), std::end(kCornerTools), tool) !=
         std::end(kCornerTools);
}

std::string printed(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  trim_leading_spaces(text);
  localize_decimal_point(text);
  return text;
}

// A table entry as the palettes draw it (length-prefixed, system encoding);
// the fallback when the entry is missing.
struct PString {
  unsigned char text[256] = {0};
};
PString table_text(int16_t table, int16_t index, const char* fallback) {
  PString p;
  if (!LoadLocalizedString(p.text, table, index)) std_string_to_pstring(fallback, p.text);
  return p;
}
PString pstring(const std::string& text) {
  PString p;
  std_string_to_pstring(text, p.text);
  return p;
}

const char* label_fallback(int16_t index) {
  static constexpr std::array<const char*, 16> kLabels = {"",  ":", "X", "Y", "W", "H", "T", "L",
                                                          "B", "R", "R", "G", "B", "H", "S", "V"};
  return index >= 0 && index < int16_t(kLabels.size()) ? kLabels[size_t(index)] : "";
}

struct Pane {
  bw::platform::WindowRef window = nullptr;
  QDRect rect{0, 0, 0, 0};
};
// The pane cleared to the palette's background: what it showed before
// (another document's values, a closed one's) never stays.
Pane pane_of(palette_obj* object) {
  auto* base = dynamic_cast<palette_obj_base*>(object);
  legacy_palette* palette = base != nullptr ? base->palette() : nullptr;
  if (palette == nullptr || palette->window == nullptr) return {};
  const Pane pane{palette->window, base->bounds()};
  palettes::fill_window_rect(pane.window, pane.rect, palettes::palette_background_color());
  return pane;
}

// One text line: label, separator and (when there is one) the value, each
// centred in its box, the boxes raised 2 pixels above the line.
void draw_lines(const Pane& pane, const std::vector<std::pair<int16_t, std::string>>& lines,
                bool with_values) {
  const PString w = pstring("W");
  const palettes::TextExtent extent = palettes::theme_text_width(w.text, palettes::kThemeLabelFont);
  const int32_t line = std::max(1, extent.height - 2);
  const int32_t block = int32_t(lines.size()) * line;
  const int32_t height = pane.rect.bottom - pane.rect.top;
  int32_t top = block < height ? pane.rect.top + (height - block) / 2 : pane.rect.top;
  const PString separator = table_text(kLabelTable, 1, label_fallback(1));
  for (const auto& [label_index, value] : lines) {
    const int16_t box_top = int16_t(top - 2), box_bottom = int16_t(top + line - 2);
    const QDRect label_box{box_top, pane.rect.left, box_bottom,
                           int16_t(pane.rect.left + extent.width + 1)};
    const QDRect separator_box{box_top, int16_t(label_box.right + 1), box_bottom,
                               int16_t(label_box.right + 6)};
    const QDRect value_box{box_top, int16_t(separator_box.right + 1), box_bottom, pane.rect.right};
    const PString label = table_text(kLabelTable, label_index, label_fallback(label_index));
    palettes::draw_theme_text_centered(pane.window, label.text, label_box,
                                       palettes::kThemeLabelFont, palettes::kJustifyCenter, kBlack);
    palettes::draw_theme_text_centered(pane.window, separator.text, separator_box,
                                       palettes::kThemeLabelFont, palettes::kJustifyCenter, kBlack);
    if (with_values) {
      const PString v = pstring(value);
      palettes::draw_theme_text_centered(pane.window, v.text, value_box, palettes::kThemeLabelFont,
                                         palettes::kJustifyCenter, kBlack);
    }
    top += line;
  }
}

// Lines centred across the whole pane (the document info).
void draw_centred_lines(const Pane& pane, const std::vector<PString>& lines) {
  const PString w = pstring("W");
  const palettes::TextExtent extent = palettes::theme_text_width(w.text, palettes::kThemeLabelFont);
  const int32_t line = std::max(1, extent.height - 2);
  const int32_t block = int32_t(lines.size()) * line;
  const int32_t height = pane.rect.bottom - pane.rect.top;
  int32_t top = block < height ? pane.rect.top + (height - block) / 2 : pane.rect.top;
  for (const PString& text : lines) {
    const QDRect box{int16_t(top - 2), pane.rect.left, int16_t(top + line - 2), pane.rect.right};
    palettes::draw_theme_text_centered(pane.window, text.text, box, palettes::kThemeLabelFont,
                                       palettes::kJustifyCenter, kBlack);
    top += line;
  }
}

std::string coordinate(const canvas* document, int32_t pixels) {
  return format_info_coordinate(pixels, general_unit_preference(),
                                document != nullptr ? double(document->resolution) : 72.0);
}

void draw_pair(palette_obj* object, bool* drawn, int16_t first_label, int32_t first, int32_t second,
               bool shown) {
  if (drawn != nullptr) *drawn = false;
  const Pane pane = pane_of(object);
  canvas* document = get_current_picture();
  if (pane.window == nullptr || document == nullptr) return;
  draw_lines(pane,
             {{first_label, coordinate(document, first)},
              {int16_t(first_label + 1), coordinate(document, second)}},
             shown);
  if (drawn != nullptr) *drawn = true;
}

void draw_xy(palette_obj* object, const QDRect&, int16_t, bool* drawn) {
  const QDPoint p = info_cursor_position();
  draw_pair(object, drawn, 2, p.h, p.v, get_current_tool_id() != kPerspectiveGridTool);
}

void draw_wh(palette_obj* object, const QDRect&, int16_t, bool* drawn) {
  const InfoRect r = info_rectangle();
  draw_pair(object, drawn, 4, r.right - r.left, r.bottom - r.top,
            corner_tool(get_current_tool_id()));
}

void draw_hsv(palette_obj* object, bool* drawn) {
  if (drawn != nullptr) *drawn = false;
  const Pane pane = pane_of(object);
  if (pane.window == nullptr || get_current_picture() == nullptr) return;
  const InfoHsvTexts t = format_info_hsv(rgb_to_hsv(current_colour_slot().rgb));
  draw_lines(pane, {{13, t.hue}, {14, t.saturation}, {15, t.value}}, true);
  if (drawn != nullptr) *drawn = true;
}

void draw_rgb(palette_obj* object, bool* drawn) {
  if (drawn != nullptr) *drawn = false;
  const Pane pane = pane_of(object);
  if (pane.window == nullptr || get_current_picture() == nullptr) return;
  const uint32_t rgb = current_colour_slot().rgb;
  const int16_t mode = state().colour_mode;
  draw_lines(pane,
             {{10, format_info_colour_byte(uint8_t(rgb >> 16), mode)},
              {11, format_info_colour_byte(uint8_t(rgb >> 8), mode)},
              {12, format_info_colour_byte(uint8_t(rgb), mode)}},
             true);
  if (drawn != nullptr) *drawn = true;
}

void draw_tl(palette_obj* object, const QDRect&, int16_t, bool* drawn) {
  if (get_current_tool_id() == kDropperTool) return draw_hsv(object, drawn);
  const InfoRect r = info_rectangle();
  draw_pair(object, drawn, 6, r.top, r.left, corner_tool(get_current_tool_id()));
}

void draw_br(palette_obj* object, const QDRect&, int16_t, bool* drawn) {
  if (get_current_tool_id() == kDropperTool) return draw_rgb(object, drawn);
  const InfoRect r = info_rectangle();
  draw_pair(object, drawn, 8, r.bottom, r.right, corner_tool(get_current_tool_id()));
}

// A size in pixels and, in another unit, also in that unit first.
void size_lines(int32_t pixels, int16_t unit, double resolution, std::vector<PString>* out) {
  const PString pixels_name = table_text(kUnitTable, kPixelsUnit, "pixels");
  const std::string pixel_unit(reinterpret_cast<const char*>(pixels_name.text + 1),
                               pixels_name.text[0]);
  char text[300];
  if (unit == kPixelsUnit) {
    std::snprintf(text, sizeof text, "%d %s", int(pixels), pixel_unit.c_str());
    out->push_back(pstring(text));
    out->push_back(PString{});  // the next label stays where the other units put it
    return;
  }
  const PString name = table_text(kUnitTable, unit, "");
  const std::string unit_name(reinterpret_cast<const char*>(name.text + 1), name.text[0]);
  out->push_back(
      pstring(printed("%6.2f", pixels_to_units(pixels, unit, resolution)) + " " + unit_name));
  std::snprintf(text, sizeof text, "(%d %s)", int(pixels), pixel_unit.c_str());
  out->push_back(pstring(text));
}

void draw_docinfo(palette_obj* object, const QDRect&, int16_t, bool* drawn) {
  if (drawn != nullptr) *drawn = false;
  const Pane pane = pane_of(object);
  canvas* document = get_current_picture();
  if (pane.window == nullptr || document == nullptr) return;
  const int16_t unit = general_unit_preference();
  const double resolution = double(document->resolution);
  std::vector<PString> lines;
  lines.push_back(table_text(kUnitTable, 9, "Width"));
  size_lines(document->width, unit, resolution, &lines);
  lines.push_back(table_text(kUnitTable, 10, "Height"));
  size_lines(document->height, unit, resolution, &lines);
  lines.push_back(table_text(kUnitTable, 11, "Resolution"));
  const bool per_inch = document->resolution_settings[3] == 1;
  const PString unit_name = per_inch ? table_text(kUnitTable, 12, "pixels/inch")
                                     : table_text(kUnitTable, 13, "pixels/cm");
  lines.push_back(
      pstring(printed("%5.1f", per_inch ? resolution : resolution / 2.54) + " " +
              std::string(reinterpret_cast<const char*>(unit_name.text + 1), unit_name.text[0])));
  draw_centred_lines(pane, lines);
  if (drawn != nullptr) *drawn = true;
}

// The document's thumbnail scaled by the nearest pixel into `dest`, only
// the part inside `visible` drawn; white without a thumbnail.
void draw_thumbnail(const Pane& pane, canvas* document, const QDRect& dest, const QDRect& visible) {
  const int32_t width = dest.right - dest.left, height = dest.bottom - dest.top;
  if (width <= 0 || height <= 0) return;
  State& s = state();
  if (s.thumbnails == nullptr) s.thumbnails = LayerThumbnailCache::Create();
  PixMap* thumbnail = nullptr;
  if (s.thumbnails != nullptr) {
    s.thumbnails->InvalidateCanvas();
    thumbnail = s.thumbnails->GetDocumentThumbnail(document, int16_t(std::max(width, height)));
  }
  bw::platform::Surface* surface = pane.window->surface;
  if (thumbnail == nullptr || thumbnail->base_address == nullptr || surface == nullptr) {
    palettes::fill_window_rect(pane.window, visible, kWhite);
    return;
  }
  const int32_t tw = thumbnail->bounds.right - thumbnail->bounds.left;
  const int32_t th = thumbnail->bounds.bottom - thumbnail->bounds.top;
  if (tw <= 0 || th <= 0) {
    palettes::fill_window_rect(pane.window, visible, kWhite);
    return;
  }
  const int32_t row_bytes = pixmap_row_bytes(*thumbnail);
  const auto* base = static_cast<const uint8_t*>(thumbnail->base_address);
  const int32_t left = std::max<int32_t>(dest.left, visible.left);
  const int32_t right = std::min<int32_t>(dest.right, visible.right);
  const int32_t top = std::max<int32_t>(dest.top, visible.top);
  const int32_t bottom = std::min<int32_t>(dest.bottom, visible.bottom);
  if (right <= left || bottom <= top) return;
  std::vector<uint32_t> rows(size_t(right - left) * size_t(bottom - top));
  for (int32_t y = top; y < bottom; ++y) {
    const int32_t sy = int32_t(int64_t(y - dest.top) * th / height);
    const auto* source = reinterpret_cast<const uint32_t*>(base + int64_t(sy) * row_bytes);
    for (int32_t x = left; x < right; ++x) {
      const int32_t sx = int32_t(int64_t(x - dest.left) * tw / width);
      rows[size_t(y - top) * size_t(right - left) + size_t(x - left)] = source[sx] & 0x00FFFFFFu;
    }
  }
  surface->Blit(rows.data(), (right - left) * 4, left, top, right - left, bottom - top);
}

void draw_preview(palette_obj* object, const QDRect&, int16_t, bool* drawn) {
  if (drawn != nullptr) *drawn = false;
  const Pane pane = pane_of(object);
  if (pane.window == nullptr) return;
  const QDRect& r = pane.rect;
  canvas* document = get_current_picture();
  if (document == nullptr) {
    palettes::fill_window_rect(pane.window, r, kGrey);
    palettes::frame_window_rect(pane.window, r, kBlack);
    return;
  }
  const int32_t pw = r.right - r.left, ph = r.bottom - r.top;
  if (state().page_preview == kCanvasPreview) {
    const double dw = std::max<int32_t>(document->width, 1);
    const double dh = std::max<int32_t>(document->height, 1);
    const double sy = ph / dh, sx = pw / dw;
    QDRect image = r;
    if (sy > sx) {
      const int32_t h = std::min<int32_t>(ph, int32_t(std::trunc(dh * sx + 0.5)));
      image.top = int16_t(r.top + (ph - h) / 2);
      image.bottom = int16_t(image.top + h);
    } else {
      const int32_t w = std::min<int32_t>(pw, int32_t(std::trunc(dw * sy + 0.5)));
      image.left = int16_t(r.left + (pw - w) / 2);
      image.right = int16_t(image.left + w);
    }
    draw_thumbnail(pane, document, image, image);
    palettes::frame_window_rect(pane.window, image, kBlack);
  } else {
    const PrintState& print = print_state();
    InfoPageRects page =
        info_page_layout_rects(document, int16_t(ph), int16_t(pw), print.format, print.size_to_fit);
    const int16_t dh = int16_t(r.left + (pw - page.paper.right) / 2);
    const int16_t dv = int16_t(r.top + (ph - page.paper.bottom) / 2);
    for (QDRect* q : {&page.paper, &page.image}) {
      q->left = int16_t(q->left + dh);
      q->right = int16_t(q->right + dh);
      q->top = int16_t(q->top + dv);
      q->bottom = int16_t(q->bottom + dv);
    }
    palettes::fill_window_rect(pane.window, page.paper, kGrey);
    palettes::frame_window_rect(pane.window, page.paper, kBlack);
    const QDRect visible{std::max(page.image.top, page.paper.top),
                         std::max(page.image.left, page.paper.left),
                         std::min(page.image.bottom, page.paper.bottom),
                         std::min(page.image.right, page.paper.right)};
    if (visible.bottom > visible.top && visible.right > visible.left) {
      draw_thumbnail(pane, document, page.image, visible);
      palettes::frame_window_rect(pane.window, visible, kBlack);
    }
  }
  if (drawn != nullptr) *drawn = true;
}

// The icon elements under an id take the state word.
void set_icon_state(int16_t id, int16_t word) {
  if (palette_obj_ref* first = next_data_source_listener(nullptr, id))
    first->SetShortValue(word, 0);
}

// An icon element shows its picture bright while its state word is 0 and
// dimmed at -1: the pane beside it reads the other quantity.
void draw_icon(palette_obj* object, const QDRect&, int16_t phase, bool* dim) {
  if (phase == kPalettePixelPhase && dim != nullptr && object != nullptr)
    *dim = object->GetShortValue() == -1;
}

// What the panes show changed: the document (a view set up, one released,
// a change marked) or the current colour.
void document_shown(canvas*) {
  for (int16_t id = kPreview; id <= kBR; ++id) notify_data_source_flag(id, false);
}
// Every stroke marks its document changed, and the preview is the whole
// document's thumbnail built again: it follows the marks at most a few
// times a second instead of once a mark on the painting thread.
constexpr double kMarkedRefreshSeconds = 0.25;
void marked_refresh_due(void*) {
  state().marked_refresh = 0;
  notify_data_source_flag(kPreview, false);
  notify_data_source_flag(kDocinfo, false);
}
void document_marked(canvas*, bool) {
  State& s = state();
  if (s.marked_refresh != 0) return;
  s.marked_refresh =
      bw::platform::InstallEventLoopTimer(kMarkedRefreshSeconds, &marked_refresh_due, nullptr);
}
void colour_changed(bool) {
  notify_data_source_flag(kTL, false);
  notify_data_source_flag(kBR, false);
}

}  // namespace info_palette_detail

namespace ipd = info_palette_detail;

int16_t get_info_color_mode() {
  return ipd::state().colour_mode;
}

void set_info_color_mode(int16_t mode) {
  if (mode < kInfoActualValues || mode > kInfoHexadecimal || mode == ipd::state().colour_mode)
    return;
  ipd::state().colour_mode = mode;
  for (int16_t m = 0; m < 3; ++m)
    Quarn::Brushwerk::Menus::UpdateCommandControls(int16_t(ipd::kConditionActual + m),
                                                   m == mode ? 1 : 0);
  notify_data_source_flag(ipd::kBR, false);
}

int16_t get_info_page_preview() {
  return ipd::state().page_preview;
}

void set_info_page_preview(int16_t mode) {
  ipd::state().page_preview = mode == ipd::kCanvasPreview ? ipd::kCanvasPreview : ipd::kPagePreview;
  for (int16_t m = 0; m < 2; ++m)
    Quarn::Brushwerk::Menus::UpdateCommandControls(int16_t(ipd::kConditionPage + m),
                                                   m == ipd::state().page_preview ? 1 : 0);
  notify_data_source_flag(ipd::kPreview, false);
}

std::string format_info_colour_byte(uint8_t value, int16_t mode) {
  char text[16];
  if (mode == kInfoPercentage)
    std::snprintf(text, sizeof text, "%d%%", value * 100 / 255);
  else if (mode == kInfoHexadecimal)
    std::snprintf(text, sizeof text, "%X", value);
  else
    std::snprintf(text, sizeof text, "%d", value);
  return text;
}

InfoHsvTexts format_info_hsv(uint32_t hsv_word) {
  const auto percent = [](int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d%%", value);
    return std::string(text);
  };
  const int hue = int((hsv_word >> 24) & 0xFF), saturation = int((hsv_word >> 16) & 0xFF),
            value = int((hsv_word >> 8) & 0xFF);
  return {percent((hue * 100) >> 8), percent(saturation * 100 / 255), percent(value * 100 / 255)};
}

std::string format_info_coordinate(int32_t pixels, int16_t unit, double resolution) {
  if (unit == ipd::kPixelsUnit) return std::to_string(pixels);
  return ipd::printed("%6.2f", pixels_to_units(pixels, unit, resolution));
}

InfoPageRects info_page_layout_rects(const canvas* document, int16_t pane_height,
                                     int16_t pane_width, const bw::platform::PageFormat& format,
                                     bool fit_to_page) {
  InfoPageRects out;
  if (document == nullptr || document->width <= 0 || document->height <= 0) return out;
  const bw::platform::PrintRect page = format.PrintableRect();
  const bw::platform::PrintRect paper = format.PaperRect();
  const int32_t H = int32_t(std::trunc(page.bottom - page.top));
  const int32_t W = int32_t(std::trunc(page.right - page.left));
  if (W <= 0 || H <= 0) return out;
  // A document without a resolution prints at 72 pixels per inch.
  const double ppi = document->resolution > 0.0f ? double(document->resolution) : 72.0;
  const double k =
      fit_to_page ? std::min(H / 72.0 / document->height, W / 72.0 / document->width) : 1.0 / ppi;
  const int32_t P = int32_t(std::trunc(document->height * k * 72.0 + 0.5));
  const int32_t R = int32_t(std::trunc(document->width * k * 72.0 + 0.5));
  const int32_t Q = (H - P) / 2, S = (W - R) / 2;
  const int32_t h = int32_t(std::trunc(paper.bottom - paper.top));
  const int32_t w = int32_t(std::trunc(paper.right - paper.left));
  if (h <= 0 || w <= 0) return out;
  const double s = std::min(double(pane_height) / h, double(pane_width) / w);
  const auto scaled = [s](double v) { return int16_t(std::trunc(v * s + 0.5)); };
  out.paper = QDRect{0, 0, scaled(h), scaled(w)};
  out.image = QDRect{scaled(Q - paper.top), scaled(S - paper.left), scaled(P + Q - paper.top),
                     scaled(R + S - paper.left)};
  return out;
}

void refresh_info_palette() {
  const bool dropper = get_current_tool_id() == ipd::kDropperTool;
  ipd::set_icon_state(ipd::kBrIcon, dropper ? -1 : 0);
  ipd::set_icon_state(ipd::kTlIcon, dropper ? -1 : 0);
  ipd::set_icon_state(ipd::kHsvIcon, dropper ? 0 : -1);
  ipd::set_icon_state(ipd::kRgbIcon, dropper ? 0 : -1);
  for (int16_t id = ipd::kPreview; id <= ipd::kBR; ++id) notify_data_source_flag(id, false);
}

void register_info_palette() {
  namespace menus = Quarn::Brushwerk::Menus;
  menus::register_named_entry_point("set_info_value_mode", [](const menus::EntryArguments& a) {
    if (!a.numbers.empty()) set_info_color_mode(int16_t(a.numbers[0]));
    return 0;
  });
  menus::register_named_entry_point("set_info_preview_mode", [](const menus::EntryArguments& a) {
    if (!a.numbers.empty()) set_info_page_preview(int16_t(a.numbers[0]));
    return 0;
  });
  for (int16_t m = 0; m < 3; ++m)
    menus::set_condition_provider(int16_t(ipd::kConditionActual + m),
                                  [m] { return int16_t(ipd::state().colour_mode == m ? 1 : 0); });
  for (int16_t m = 0; m < 2; ++m)
    menus::set_condition_provider(int16_t(ipd::kConditionPage + m),
                                  [m] { return int16_t(ipd::state().page_preview == m ? 1 : 0); });
  auto& draw = menus::quickdraw_rect_draw_table();
  draw.bind("Info Preview", &ipd::draw_preview);
  draw.bind("Info Docinfo", &ipd::draw_docinfo);
  draw.bind("Info XY", &ipd::draw_xy);
  draw.bind("Info WH", &ipd::draw_wh);
  draw.bind("Info TL", &ipd::draw_tl);
  draw.bind("Info BR", &ipd::draw_br);
  auto& icons = menus::rect_program_draw_table();
  for (const char* name : {"Info HSV Icon", "Info RGB Icon", "Info BR Icon", "Info TL Icon"})
    icons.bind(name, &ipd::draw_icon);
  Quarn::Brushwerk::Tools::tool_chosen.connect(&refresh_info_palette);
  canvas_view_changed.connect(&ipd::document_shown);
  document_released.connect(&ipd::document_shown);
  document_changed_marked.connect(&ipd::document_marked);
  current_paint_colour_changed.connect(&ipd::colour_changed);
}

void reset_info_palette_for_tests() {
  ipd::State& s = ipd::state();
  bw::platform::RemoveEventLoopTimer(s.marked_refresh);
  LayerThumbnailCache::Destroy(s.thumbnails);
  s = ipd::State{};
}

}  // namespace fximage
