// The thumbnail lists of the older palettes: the base both the Layers list
// and the channel list share (a framed list of fixed-height rows drawn from
// the first visible line down, a redraw of only the rows whose thumbnails
// went stale, the double-click test and the cell painting), the Layers list
// itself (CFloThumbList: one row per floater of the current picture, top of
// the stack first, open groups' children after their group, the canvas
// last) and the chosen thumbnail sizes kept across sessions.
//
// Rows and lines: row n is the n-th floater of the layers-list walk
// (app/document/commands/FloaterTreeWalk.h); every row at or past the
// walked count is the canvas. A row takes a display line unless it is a
// layer left out of the list; lines count from 0 in the same order. The
// picture's first visible line (canvas::first_list_row) is a line number,
// and every mapping here goes through line_to_row / row_to_line, so a
// layer left out of the list never shifts a click or a drawn row.
//
// Drawing goes into the window's surface (0x00RRGGBB, local coordinates)
// through the palettes' drawing helpers (SelectorDrawing.h); icons are the
// application's 'PIKT' pictures 128-158 (tools/make_app_resources.py).
//
// The sizes live in the document area's ThumbListSettings
// (app/document/model/ThumbnailSizes.h): CThumbListSettings is its face
// here, not a second copy. They are saved at quit as 'ThSz' 1 and 2, name
// "PRTS", 4 bytes in file order (big-endian, as the shipped defaults and
// the resource flipper have them).
//
// Main thread only; the layer list's height is one value for the
// application (g_layer_list_height, kept by LayerListRows.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/document/palettes/PaletteRectHooks.h"
#include "app/menus/PaletteProcedures.h"
#include "platform/os/startup_steps.h"
#include "platform/toolbox/window.h"
#include "rip/GeometryTypes.h"

class cruiser;
class canvas;
struct PixMap;

// --- Clipping a list's drawing ---
struct ListClipState {
  bw::platform::Surface* surface = nullptr;
  bool had_clip = false;
  int32_t clip[4] = {0, 0, 0, 0};
};
// Clips the window's drawing to `bounds` (restore_port_clip puts the clip
// that was there back). Nothing for a window without pixels.
void begin_clip_to_rect(ListClipState* saved, const QDRect& bounds, void* window);
void restore_port_clip(ListClipState* saved);

class CThumbListBrushwerk : public CPalettedBuddy {
 public:
  // The lists take their clicks in their own subclasses.
  int32_t Click(void*, const QDRect&, LongPoint, uint32_t, uint16_t) override { return 0; }
  // Colours of the cells; the highlight is the theme's.
  static constexpr uint32_t kThumbFrame = 0x404040;
  static constexpr uint32_t kThumbCell = 0x787878;
  static constexpr uint32_t kRule = 0x808080;
  static constexpr uint32_t kHeavyInk = 0x020202;
  static constexpr uint32_t kLightInk = 0xC0C0C0;
  static constexpr uint32_t kShadowInk = 0x404040;
  static constexpr uint32_t kMaskOffInk = 0xFF8080;
  // 'PIKT' ids of the eye.
  static constexpr int16_t kEyeOpenIcon = 128;
  static constexpr int16_t kEyeClosedIcon = 129;

  // Frames the list, then draws its rows from the first visible line, and
  // paints the lines no row takes white.
  void Draw(void* window, const QDRect& bounds) override;
  // The same, but rows whose thumbnails are all cached are left as drawn
  // (they still take their line).
  void RefreshChangedRows(void* window, const QDRect& bounds);
  // A mouse-down within 2 pixels of the last one in each direction, on
  // its row, before the double-click interval ran out. Every call stores
  // this click as the last one.
  bool is_double_click(LongPoint where, int16_t row);

  // What a subclass tells of its rows. The channel list still draws its
  // own rows (Draw overridden), so the base answers an empty list.
  virtual int16_t GetRowHeight() { return 20; }
  virtual int16_t GetFirstVisibleLine() { return 0; }
  virtual int16_t GetRowCount() { return 0; }
  virtual int16_t GetLineCount() { return 0; }
  virtual bool RowNeedsRefresh(int16_t /*row*/) { return true; }
  virtual bool RowTakesLine(int16_t /*row*/) { return true; }
  virtual bool DrawRow(int16_t /*row*/, const QDRect& /*list*/, void* /*window*/) { return false; }
  virtual void SetViewHeight(int16_t /*height*/) {}
  // The row whose line is `line` (the first row at or after it when rows
  // before it take none); the identity in the base.
  virtual int16_t LineToRow(int16_t line) { return line; }

  // --- Cell painting ---
  static bool DrawRowBackground(void* window, bool selected, const QDRect& rect);
  // Label font, cut to the rectangle, centred vertically, black.
  static void DrawName(void* window, const unsigned char* name, bool selected, const QDRect& rect);
  // The dark-grey frame and grey cell of a size x size thumbnail at
  // `top_left` ({v, h}), and the image centred in it.
  static void DrawThumbnail(void* window, const PixMap* image, int16_t size, LongPoint top_left);
  // Painted (filled) or framed; heavy: two near-black rings, light: a
  // sunken grey edge. Filled boxes end with the highlight or white inside.
  static void DrawBox(void* window, QDRect rect, bool selected, bool heavy, bool filled);
  static void DrawEyeBox(void* window, const QDRect& row, bool selected, bool visible);
  // The 'PIKT' centred in `rect`, at its own size, inside the list's clip.
  static void DrawIcon(void* window, const QDRect& rect, int16_t id);

  bool refresh_only() const { return refresh_only_; }

 protected:
  uint32_t last_click_time_ = 0xFFFFFFFFu;
  LongPoint last_click_point_{0, 0};
  int16_t last_click_row_ = -1;
  bool refresh_only_ = false;
};

// Two light-red diagonals over a disabled mask's cell.
void draw_mask_off_cross(void* window, const QDRect& rect);
// Draws 'PIKT' 130 at the row's bottom right when locked; the width it
// takes from the name (17, or 0 unlocked).
int16_t draw_lock_mark(void* window, const QDRect& row, bool locked);

class CFloThumbList : public CThumbListBrushwerk {
 public:
  // Icons of the rows.
  static constexpr int16_t kLockIcon = 130;
  static constexpr int16_t kPixelIcon = 131;
  static constexpr int16_t kWatercolourIcon = 132;
  static constexpr int16_t kLiquidInkIcon = 133;
  static constexpr int16_t kPluginIcon = 135;
  static constexpr int16_t kTextIcon = 136;
  static constexpr int16_t kShapeIcon = 137;
  static constexpr int16_t kMaskIcon = 138;
  static constexpr int16_t kDyeAbsorptionIcon = 140;
  static constexpr int16_t kNestedPixelIcon = 141;
  static constexpr int16_t kGroupClosedIcon = 142;
  static constexpr int16_t kGroupOpenIcon = 143;
  static constexpr int16_t kCloneSourceIcon = 158;

  CFloThumbList() = default;
  ~CFloThumbList() override;
  CFloThumbList(const CFloThumbList&) = delete;
  CFloThumbList& operator=(const CFloThumbList&) = delete;

  // Keeps the bounds for the help tag, then draws as the base.
  void Draw(void* window, const QDRect& bounds) override;
  // A mouse-down in the list (app/palettes/LayerListClicks.cpp): 0 when
  // the point lies outside the list (its bounds less the last column and
  // row) or there is no current edit area, else 1.
  int32_t Click(void* window, const QDRect& bounds, LongPoint where, uint32_t when,
                uint16_t modifiers) override;
  // Thumbnail size s of the layer setting; rows are s + 6 high.
  int16_t GetRowHeight() override;
  int16_t GetFirstVisibleLine() override;
  int16_t GetRowCount() override;
  int16_t GetLineCount() override;
  bool RowNeedsRefresh(int16_t row) override;
  bool RowTakesLine(int16_t row) override;
  bool DrawRow(int16_t row, const QDRect& list, void* window) override;
  // Stores the list's height; when fewer lines fit than are left below the
  // first visible one, scrolls so the last line stays in view, and asks
  // "Floater List" to redraw.
  void SetViewHeight(int16_t height) override;
  int16_t LineToRow(int16_t line) override;
  // The 'PIKT' a row of `floater` shows for its kind (0 for the canvas,
  // the mask icon for none): a pixel layer's tells the clone source, a
  // layer nested in a pixel layer and one composited by dye absorption
  // (composite method 1) from the others.
  int16_t KindIcon(cruiser* floater);
  // The name of the floater under the point (the canvas's localised
  // name), cut to 32 characters; false off the rows or for a nameless one.
  bool GetHelpText(LongPoint where, std::string* text) override;

  // Draws one row with the watercolour layers' icon replaced by `icon`
  // (the wet-media code animates it); nothing when the row is off the
  // visible lines or there is no current picture.
  void redraw_row_with_icon(void* window, const QDRect& bounds, int16_t icon, int16_t row);

  // The bounds the palette last drew the list in (GetHelpText reads them).
  void set_bounds(const QDRect& bounds) { bounds_ = bounds; }
  int16_t watercolour_icon() const { return watercolour_icon_; }

 private:
  // Restacks the floater of `line` by a drag to the line it is released
  // on (LayerListClicks.cpp).
  void DragRow(canvas* document, cruiser* floater, int16_t line, const QDRect& bounds,
               int16_t row_height, int16_t visible_lines, void* window);
  void DrawLayerRow(canvas* document, cruiser* floater, const QDRect& r, void* window);
  void DrawGroupRow(cruiser* group, const QDRect& r, void* window);
  void DrawCanvasRow(canvas* document, const QDRect& r, void* window);

  // The rows of the current picture: walked once per draw, else on each
  // question.
  const std::vector<cruiser*>& Rows();

  int16_t watercolour_icon_ = -1;
  QDRect bounds_{0, 0, 0, 0};
  std::vector<cruiser*> rows_;
  bool rows_held_ = false;
};

// --- Rows of the current picture (the mapping CFloThumbList uses) ---
// The floaters of the rows, in row order (the canvas row not included).
std::vector<cruiser*> layer_list_rows(canvas* document);
// row_to_floater, the floater of a row, lives with the walk (LayerListRows.h).
int16_t row_to_line(canvas* document, int16_t row);
int16_t line_to_row(canvas* document, int16_t line);
// Lines of the list: floaters - layers left out + the canvas; 0 for none.
int16_t count_layer_lines(canvas* document);
// The box of a layer's thumbnail in its row, and its mask's (H further
// right).
QDRect layer_box_rect(const cruiser* floater, const QDRect& row);
QDRect mask_box_rect(const cruiser* floater, const QDRect& row);

// When fewer lines are left below the first visible one than fit in the
// list, scrolls back so the last line shows (after rows went away or a
// group closed).
void fit_layer_list_scroll(canvas* document);
// The scroll information of the list's scroll bar: 0 ... lines, the first
// visible line, and the lines that fit.
void get_layer_list_scroll_info(int32_t* minimum, int32_t* maximum, int32_t* value, int32_t* page);
// "Floater List"'s scroll bar procedures: the range is the scroll
// information above; a press on the bar scrolls the list a line per arrow
// step, by pages on the track and with the thumb (track_list_scroll),
// redrawing the list as its first line changes. False for a press on no
// part of the bar or without a bar.
void layer_list_scroll_range(palette_obj* bar, int32_t* minimum, int32_t* total, int32_t* value,
                             int32_t* visible);
bool track_layer_list_scroll_bar(palette_obj* bar, const bw::platform::EventRecord& event);
void register_layer_list_scroll_procedures();

// --- The chosen thumbnail sizes ---
class CThumbListSettings {
 public:
  virtual ~CThumbListSettings() = default;
  int8_t GetLayerThumbnailSetting() const;
  int8_t GetMaskThumbnailSetting() const;
  // 0 none ... 3 large; anything else is ignored, and the same value tells
  // nobody. A change asks "Floater List" or "Mask List" to redraw.
  void SetLayerThumbnailSetting(int8_t value);
  void SetMaskThumbnailSetting(int8_t value);
  // Reads 'ThSz' 1 and 2 (a missing, short or out-of-range one is small).
  void Load();
  // Writes both into the resource file (the primary one when -1); false
  // when there is none or a write failed.
  bool Save(int16_t file = -1);
};
CThumbListSettings* GetThumbListSettings();
// 1 -> 32, 2 -> 64, 3 -> 96, anything else -> 14.
int16_t thumb_list_thumbnail_size();
int16_t mask_list_thumbnail_size();

// The quit step that saves the sizes.
extern const bw::startup::Teardown kThumbListSettingsTeardown;
