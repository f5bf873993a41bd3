// The buddies of the older palettes' drawn rectangles: objects of the newer
// palette code that draw a rectangle's content and take its clicks (colour
// selectors, the colour-set grid, the colour wheel, the mixer pad and its
// swatches, the thumbnail and item lists). create_palette_buddy makes the
// buddy a rectangle's data-source name asks for; a rectangle without one
// draws and clicks through the procedure tables
// (app/menus/PaletteProcedures.h).
//
// What each buddy shows and does is its feature's. The colour-set, mixer
// and swatch buddies hand theirs to the colour area; the others' features
// (the layer and channel lists, the art-material
// selectors) are not built: until then such a buddy draws nothing and takes
// no click, and the selectors and lists run their set-up through the hooks
// below, which do nothing in the bases.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/document/palettes/PaletteRectHooks.h"
#include "app/materials/LibraryRecordFile.h"
#include "app/palettes/ColourSelectors.h"
#include "app/palettes/ListPanel.h"
#include "app/palettes/PaletteMenus.h"
#include "app/palettes/ThumbLists.h"
#include "platform/toolbox/cg/context.h"

class CBuddyBase : public CPalettedBuddy {
 public:
  int32_t Click(void*, const QDRect&, LongPoint, uint32_t, uint16_t) override { return 0; }
  void Draw(void*, const QDRect&) override {}
};

class CColorWheelBuddy;

// Buddies that keep the rectangle hosting them.
class CHostedBuddy : public CBuddyBase {
 public:
  explicit CHostedBuddy(palette_rect_item* host) : host_(host) {}
  palette_rect_item* host() const { return host_; }

 private:
  palette_rect_item* host_;
};

// The current colour set as a grid of squares or a list of rows
// (ColorSetBuddyView, shared by every such rectangle): the pane is the
// rectangle less one pixel at its right and bottom, drawn into the window's
// pixels. A click picks the entry under it (with Command, stores the current
// colour into it) and draws the pane again; its answer is 1 when it hit an
// entry. The help tag names the entry under a window point; Refresh tells
// "Color Set List" (every such rectangle draws again); the panel's scroll
// bar moves the first visible row.
class CColorSetBuddy : public CHostedBuddy {
 public:
  using CHostedBuddy::CHostedBuddy;
  int32_t Click(void* window, const QDRect& rect, LongPoint where, uint32_t when,
                uint16_t modifiers) override;
  void Draw(void* window, const QDRect& rect) override;
  bool GetHelpText(LongPoint where, std::string* text) override;
  void Refresh() override;
  void TrackScrollBar(int16_t part, int32_t thumb);
};
// The colour palette's wheel (CColorWheelBuddy, app/colour/ColourWheel.h)
// in its rectangle: a press tracks the mouse through the wheel; a draw puts
// the wheel over the window's pixels inside the rectangle (cut to the
// window).
class CMacColorWheelBuddy : public CHostedBuddy {
 public:
  explicit CMacColorWheelBuddy(palette_rect_item* host);
  ~CMacColorWheelBuddy() override;
  int32_t Click(void* window, const QDRect& rect, LongPoint where, uint32_t when,
                uint16_t modifiers) override;
  void Draw(void* window, const QDRect& rect) override;

 private:
  std::unique_ptr<CColorWheelBuddy> wheel_;
  // The last drawing: the window's pixels it went over and what it left
  // there, for the wheel as it was. Every colour announcement and window
  // redraw asks for the wheel again; most find it unchanged.
  struct LastDrawing;
  std::unique_ptr<LastDrawing> last_;
};
// The mixer pad in its rectangle: clicks go to the mixer palette's press
// handling (app/colour/MixerPalette.h) with the hosting rectangle; a draw
// reads the mixer's files the first time and paints the pad's view into the
// window's pixels.
class CColorMixerBuddy : public CHostedBuddy {
 public:
  using CHostedBuddy::CHostedBuddy;
  int32_t Click(void* window, const QDRect& rect, LongPoint where, uint32_t when,
                uint16_t modifiers) override;
  void Draw(void* window, const QDRect& rect) override;
};
// The mixer's 42 swatches (MixerSwatches, app/colour/MixerPad.h) as one row
// of 15 x 15 squares at the rectangle's top, as many as its width holds
// (ColourSwatchLayout.h): the first ones, then always 34, a few of 35-40
// and 41. A click selects the swatch under it and makes its colour the
// current colour; with Command it stores the colour the picker edits into
// the swatch instead. The row is drawn into a cached premultiplied image,
// made again once the swatches or the width change, and laid over the
// window's pixels by its alpha. The help tag is the swatch's "R:.. G:..
// B:..".
class CColorSwatchBuddy : public CHostedBuddy {
 public:
  using CHostedBuddy::CHostedBuddy;
  ~CColorSwatchBuddy() override;
  int32_t Click(void* window, const QDRect& rect, LongPoint where, uint32_t when,
                uint16_t modifiers) override;
  void Draw(void* window, const QDRect& rect) override;
  bool GetHelpText(LongPoint where, std::string* text) override;
  void ReleaseResources() override;

  // The row as it would be laid over the window: null until drawn.
  const bw::platform::cg::Context* cached() const { return cache_.get(); }
  int16_t width() const { return width_; }

 private:
  void Render();
  void Redraw();
  int16_t width_ = 0;
  int16_t height_ = 0;
  std::unique_ptr<bw::platform::cg::Context> cache_;
};

// The Channels palette's list: clicks go to the current document's channel
// list (app/document/selectionops/ChannelList.h); a second click on the same
// row within kDoubleClickTicks of the first (event time stamps) is a double
// click. Its rows are drawn as text from the first visible row down: the
// selected row highlighted, a grey line along every row's top but the
// first's, a dark square in the eye of a shown entry and the name (grey for
// the rows bound to the current layer); the thumbnails wait for the
// thumbnail lists.
// The help tag of a window point on a row of the hosting rectangle is the
// row's name (the composite's from string 102 of table 400).
class CMaskThumbList : public CThumbListBrushwerk {
 public:
  explicit CMaskThumbList(palette_rect_item* host = nullptr) : host_(host) {}
  static constexpr uint32_t kDoubleClickTicks = 30;
  static constexpr uint32_t kHighlight = 0xC8D8F0;
  static constexpr uint32_t kRowLine = 0x808080;
  static constexpr uint32_t kEyeMark = 0x202020;
  static constexpr uint32_t kNameInk = 0x000000;
  static constexpr uint32_t kLayerBoundInk = 0x606060;
  int32_t Click(void* window, const QDRect& rect, LongPoint where, uint32_t when,
                uint16_t modifiers) override;
  void Draw(void* window, const QDRect& rect) override;
  bool GetHelpText(LongPoint where, std::string* text) override;

 private:
  palette_rect_item* host_;
  int32_t last_row_ = -1;
  uint32_t last_when_ = 0;
};

// The portfolio lists: the images of the image portfolio ("Image List")
// and the outlines of the selection library ("Selection List", "Current
// Paper List"), rows of a 30 x 30 icon and a name. Choosing a row makes it
// the current image or selection and publishes its name on "Current Image"
// (379) or "Current Selection" (376); a row dragged onto a document window
// is placed there, centred on the release point; a double click places it
// in the middle of the current view. The rows are read again on every
// Rebuild: a record or resource that is missing, of the wrong type or too
// short for what the row reads is passed over, never read past.
//
// The drag size and the outline origin are those of the row GetDragSize
// last measured, which the list's click does before it tracks the drag.

// A portfolio image's row: its record in the portfolio file.
class CImageListItem : public CListItem {
 public:
  ~CImageListItem() override;
  RecordLocation location;
};
// A stored outline's row: its 'QZKT' resource id.
class CSelectionListItem : public CListItem {
 public:
  ~CSelectionListItem() override;
  int16_t id = 0;
};

inline constexpr int16_t kCurrentSelectionSource = 376;
// The lists' groups of the workspace tree.
inline constexpr const char* kImageListGroup = "imageportfolio";
inline constexpr const char* kSelectionListGroup = "selectionportfolio";
inline constexpr int16_t kCurrentImageSource = 379;

class CImageListBuddy : public CListBuddy {
 public:
  static constexpr int16_t kViewModeResource = kImageListViewResource;
  // With a host, layers dragged out of a document onto the host's
  // rectangle are offered to the portfolio (add_floater_to_portfolio): the
  // host's window takes those drops.
  explicit CImageListBuddy(bool follow_workspace, palette_rect_item* host = nullptr);
  ~CImageListBuddy() override;
  CImageListBuddy(const CImageListBuddy&) = delete;
  CImageListBuddy& operator=(const CImageListBuddy&) = delete;
  // The rows of the image portfolio: every top-level image with a
  // thumbnail, as many as the file counts, its icon the thumbnail's inner
  // 30 x 30 pixels.
  static void LoadItems(std::vector<std::unique_ptr<CListItem>>& rows);
  void Rebuild() override;
  void SelectionChanged() override;
  const std::string& GetContentKind() const override;
  // The palette's view (PaletteMenus.h) follows the list's mode.
  bool SetViewMode(int16_t mode) override;
  bool GetDragSize(int16_t* height, int16_t* width) override;
  void Drop(LongPoint global) override;
  void DoubleClick() override;
  // The list made last, which a change of the portfolio rebuilds.
  static CImageListBuddy* live();
  // Whether a global point lies over the hosting rectangle of a shown
  // window.
  bool Covers(LongPoint global) const;
  // A drag of layers released at a global point over the list: the source
  // document's current layer offered to the portfolio; false when nothing
  // was taken (the drag then goes back).
  bool TakeLayerDrop(LongPoint global);

 private:
  const CImageListItem* SelectedRow() const;
  palette_rect_item* host_;
};

class CSelectionBuddy : public CListBuddy {
 public:
  static constexpr int16_t kViewModeResource = kSelectionListViewResource;
  explicit CSelectionBuddy(bool follow_workspace, palette_rect_item* host = nullptr);
  ~CSelectionBuddy() override;
  CSelectionBuddy(const CSelectionBuddy&) = delete;
  CSelectionBuddy& operator=(const CSelectionBuddy&) = delete;
  // The rows of the open selection library: every 'QZKT' entry that has a
  // whole 'QZPI' preview, in resource order.
  static void LoadItems(std::vector<std::unique_ptr<CListItem>>& rows);
  void Refresh() override;
  void Rebuild() override;
  void SelectionChanged() override;
  const std::string& GetContentKind() const override;
  bool SetViewMode(int16_t mode) override;
  bool GetDragSize(int16_t* height, int16_t* width) override;
  void Drop(LongPoint global) override;
  void DoubleClick() override;
  // The top-left corner of the measured outline's bounds (16.16).
  LongPoint outline_origin() const { return origin_; }
  // The list the library refreshes; null when none is made.
  static CSelectionBuddy* live();
  // Whether a global point lies over the hosting rectangle of a shown
  // window; the exclusive-or frame along the rectangle's inside.
  bool Covers(LongPoint global) const;
  void Frame() const;

 private:
  const CSelectionListItem* SelectedRow() const;
  palette_rect_item* host_;
  LongPoint origin_{0, 0};
};
// Rebuilds the live selections list; installed as the library's list
// refresh from the palettes' install, with the two below as its drop
// target.
void refresh_live_selection_list();
bool live_selection_list_covers(LongPoint global);
void frame_live_selection_list(bool on);
// Rebuilds the live image list and tells "Image List" (377).
void rebuild_live_image_list();
// With update_workspace, the workspace's group of the list's kind (the
// root when the tree has none) is rebuilt and its file read again first;
// then the list as rebuild_live_image_list.
void refresh_image_list(bool update_workspace);
// The portfolio's change signal, connected by the palettes' install: the
// items changed, so the workspace's group and the list follow.
void image_portfolio_items_changed();

// A tracker item's row: the icon is its variant's nib preview (owned).
class CTrackerListItem : public CListItem {
 public:
  ~CTrackerListItem() override;
};

// The brush tracker's list ("Tracker", 378): a row per item of the
// tracker (get_tracker_buddy, whose name the brushes' model keeps), named
// by the item's shown name, its icon the variant's nib preview (none when
// the library has none for it). Choosing a row makes its variant current. The
// rows are read again whenever the tracker's change counter has moved
// since they were last read, at the latest when the list draws or its bar
// asks its range.
class CTrackerListBuddy : public CListBuddy {
 public:
  static constexpr int16_t kViewModeResource = 378;
  CTrackerListBuddy();
  ~CTrackerListBuddy() override;
  CTrackerListBuddy(const CTrackerListBuddy&) = delete;
  CTrackerListBuddy& operator=(const CTrackerListBuddy&) = delete;
  void Rebuild() override;
  void SelectionChanged() override;
  void Draw(void* window, const QDRect& bounds) override;
  // Reads the rows again when the tracker changed since the last read.
  void Refresh() override;
  // The list made last; null while none is made.
  static CTrackerListBuddy* live();

 private:
  int32_t read_at_ = -1;
};

// The buddy the data-source name asks for (names of one id alike), null for
// a name without one. The layer and channel lists' buddies give their list
// the rectangle's height, by which it scrolls and counts its rows.
std::unique_ptr<CPalettedBuddy> create_palette_buddy(palette_rect_item* rect,
                                                     std::string_view data_source);
