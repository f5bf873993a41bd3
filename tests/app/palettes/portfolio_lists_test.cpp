// The portfolio lists: the image portfolio's rows (top-level images with a
// whole thumbnail, as many as the file counts, their inner 30 x 30 pixels),
// the selection library's rows (entries with a whole preview), the drag
// size at the view's scale and placing by double click.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/brushes/BrushTracker.h"
#include "app/document/compositing/PixelBlocks.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/selection/QzktBlock.h"
#include "app/document/selection/SelectionLibrary.h"
#include "app/document/selection/selection_fixture.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/ViewState.h"
#include "app/materials/FloaterRecords.h"
#include "app/materials/LibraryRecordFile.h"
#include "app/materials/PatternCommands.h"
#include "app/materials/materials_wiring.h"
#include "app/menus/PaletteProcedures.h"
#include "app/palettes/CompiledPalette.h"
#include "app/palettes/LegacyPaletteTable.h"
#include "app/palettes/ListScrollBars.h"
#include "app/palettes/PaletteBuddies.h"
#include "app/palettes/PaletteMenus.h"
#include "app/palettes/PaletteRects.h"
#include "app/palettes/PanelHost.h"
#include "app/palettes/ScrollBarObject.h"
#include "app/palettes/palettes_wiring.h"
#include "app/selection/LayerAdjuster.h"
#include "app/services/ResourceFileHelpers.h"
#include "app/views/WindowRegistry.h"
#include "platform/os/endian.h"
#include "platform/toolbox/drag.h"
#include "platform/toolbox/modal_dialog.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/window.h"
#include "rip/PicDB.h"
#include "support/data_source_log.h"
#include "support/test_env.h"

namespace fs = std::filesystem;
namespace bp = bw::platform;

namespace portfolio_lists_test {

uint32_t icon_pixel(bp::Handle icon, int x, int y) {
  const PixelBlockRef pixels = pixel_block_of(icon, 4);
  return reinterpret_cast<const uint32_t*>(pixels.data)[size_t(y) * 30 + size_t(x)];
}

// A list icon is 30 x 30 and its four corners hold what `expected` says.
template <typename Expected>
void ExpectIconCorners(bp::Handle icon, Expected expected) {
  QDRect r;
  ASSERT_TRUE(get_pixel_handle_rect(icon, &r));
  EXPECT_EQ(r.bottom - r.top, 30);
  EXPECT_EQ(r.right - r.left, 30);
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {29, 0}, {0, 29}, {29, 29}})
    EXPECT_EQ(icon_pixel(icon, x, y), expected(x, y)) << x << "," << y;
}

class PortfolioLists : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_materials_for_tests();
    install_palettes_services();
    root_ = bwtest::FreshDir("portfolio_lists");
  }
  void TearDown() override {
    set_current_edit_area(nullptr);
    reset_selection_library_for_tests();
    reset_palette_menus_for_tests();
    reset_materials_for_tests();
  }
  // A layer of h x w pixels stored as an item (top-level or not).
  static RecordLocation Add(LibraryRecordFile& f, const std::string& name, int16_t h, int16_t w,
                            bool top_level = true) {
    layer* l = new_layer(h, w, 0x336699);
    l->bounds = {0, 0, h, w};
    Result<RecordLocation> at = add_floater_record(f, l, name, top_level, 0, 0);
    release_cruiser(l);
    EXPECT_TRUE(at.ok());
    return at.ok() ? at.value() : kNoRecord;
  }
  // Points the item's thumbnail at a new 'PICT' record of `size` bytes whose
  // pixel n is n.
  static void Thumbnail(LibraryRecordFile& f, RecordLocation item, int32_t size) {
    std::vector<uint32_t> words(size_t(size + 3) / 4);
    for (size_t i = 0; i < words.size(); ++i) words[i] = uint32_t(i);
    const RecordLocation pict = add_attr_record(f, words.data(), size, kThumbnailRecordType);
    ASSERT_FALSE(pict.none());
    uint32_t type = 0;
    std::vector<uint8_t> body;
    ASSERT_TRUE(read_library_record(f, item, &type, &body));
    std::memcpy(&body[40], &pict.block, 4);
    std::memcpy(&body[44], &pict.offset, 4);
    ASSERT_TRUE(write_record_body(f, item, body.data(), int32_t(body.size()), type));
  }
  std::string Portfolio(const std::function<void(LibraryRecordFile&)>& fill) {
    const std::string path = (root_ / "Images.por").string();
    EXPECT_TRUE(create_library_file(path, kImagePortfolioKind));
    {
      auto f = open_library_file(path);
      EXPECT_NE(f, nullptr);
      if (f != nullptr) fill(*f);
    }
    EXPECT_TRUE(open_image_portfolio(path));
    return path;
  }
  static std::vector<std::string> Names(const CListBuddy& list) {
    std::vector<std::string> out;
    for (const auto& row : list.items()) out.push_back(row->Name());
    return out;
  }

  fs::path root_;
};

// A record without the thumbnail flag neither makes a row nor counts
// towards the file's count (so the image after it is still listed); a record
// too short for its fields, or a thumbnail record too short for its pixels,
// is passed over without reading past it. A row's icon is the inner 30 x 30
// of the 32 x 32 thumbnail. Choosing the row makes it the current image.
TEST_F(PortfolioLists, ImageRowsComeFromWholeTopLevelRecords) {
  Portfolio([](LibraryRecordFile& f) {
    Add(f, "Loose", 5, 5, false);
    const uint8_t stub[40] = {0, 0, 0, 0x10};  // flag 0x10, 40 bytes only
    ASSERT_FALSE(add_attr_record(f, stub, sizeof stub, kFloaterRecordType).none());
    Thumbnail(f, Add(f, "Torn", 5, 5), 3000);
    Thumbnail(f, Add(f, "Blue", 7, 9), 32 * 32 * 4);
    f.header.item_count = 2;
    ASSERT_TRUE(write_library_file_header(f));
  });
  CImageListBuddy list(false);
  list.Rebuild();
  ASSERT_EQ(Names(list), std::vector<std::string>{"Blue"});
  bp::Handle icon = list.items()[0]->icon;
  ASSERT_NE(icon, nullptr);
  ExpectIconCorners(icon, [](int x, int y) { return uint32_t((y + 1) * 32 + x + 1); });
  EXPECT_EQ(list.selected(), 1u);
  EXPECT_EQ(chosen_image_portfolio_name(), "Blue");
  EXPECT_EQ(list.GetContentKind(), "imageportfolio");
}

// The drag size is the image's at the view's scale, halves rounded up; a
// double click places the image with its centre on the view's centre.
TEST_F(PortfolioLists, TheDragSizeFollowsTheViewScaleAndADoubleClickCentresTheImage) {
  Portfolio([](LibraryRecordFile& f) {
    Thumbnail(f, Add(f, "Tall", 101, 201), 32 * 32 * 4);
    Thumbnail(f, Add(f, "Chip", 10, 6), 32 * 32 * 4);
  });
  CImageListBuddy list(false);
  list.Rebuild();
  ASSERT_EQ(list.items().size(), 2u);
  int16_t h = -1, w = -1;
  EXPECT_FALSE(list.GetDragSize(&h, &w)) << "no current view";
  seltest::SelectionDocument d;
  EditArea view;
  ASSERT_TRUE(seltest::show_small_document(d.doc, &view, QDRect{0, 0, 48, 64}));
  set_current_edit_area(&view);
  const size_t tall = Names(list)[0] == "Tall" ? 1 : 2;
  list.set_selected(uint32_t(tall));
  d.doc->view_scale = 0x8000;
  ASSERT_TRUE(list.GetDragSize(&h, &w));
  EXPECT_EQ(h, 51);
  EXPECT_EQ(w, 101);

  d.doc->view_scale = 0x10000;
  list.set_selected(uint32_t(3 - tall));
  ASSERT_TRUE(list.GetDragSize(&h, &w));
  list.DoubleClick();
  cruiser* placed = d.doc->current_floater;
  ASSERT_NE(placed, nullptr);
  EXPECT_EQ(placed->name.ToStdString(), "Chip");
  // The view's centre (32, 24) less half the 10 x 6 image.
  EXPECT_EQ(placed->bounds.top, 24 - 5);
  EXPECT_EQ(placed->bounds.left, 32 - 3);
}

// A row dropped on the content of a document window that is not the current
// one makes that document current and lands there centred on the release
// point; a drop on no document window does nothing.
TEST_F(PortfolioLists, ADropOnAnotherDocumentsWindowMakesItCurrentAndPlacesThere) {
  Portfolio([](LibraryRecordFile& f) { Thumbnail(f, Add(f, "Chip", 10, 6), 32 * 32 * 4); });
  CImageListBuddy list(false);
  list.Rebuild();
  ASSERT_EQ(list.items().size(), 1u);
  seltest::SelectionDocument first;
  seltest::SelectionDocument second;
  EditArea front, behind;
  ASSERT_TRUE(seltest::show_small_document(first.doc, &front, QDRect{0, 0, 48, 64}));
  ASSERT_TRUE(seltest::show_small_document(second.doc, &behind, QDRect{0, 0, 48, 64}));
  first.doc->view_scale = second.doc->view_scale = 0x10000;
  bp::WindowRef window = bp::NewWindow({0, 0, 64, 48}, "second", true, 0, true, false, 0);
  window->bounds = {400, 300, 464, 348};
  behind.window = window;
  register_window_edit_area(window, &behind);
  set_current_picture(first.doc);
  set_current_edit_area(&front);
  int16_t h = 0, w = 0;
  ASSERT_TRUE(list.GetDragSize(&h, &w));

  list.Drop(LongPoint{50, 900});
  EXPECT_EQ(first.doc->current_floater, nullptr);
  EXPECT_EQ(get_current_picture(), first.doc);
  list.Drop(LongPoint{400 + 32, 300 + 24});
  EXPECT_EQ(get_current_picture(), second.doc);
  EXPECT_EQ(first.doc->current_floater, nullptr);
  ASSERT_NE(second.doc->current_floater, nullptr);
  EXPECT_EQ(second.doc->current_floater->bounds.top, 24 - 5);
  EXPECT_EQ(second.doc->current_floater->bounds.left, 32 - 3);

  unregister_window_edit_area(window, &behind);
  bp::DisposeWindow(window);
  first.doc->edit_area = nullptr;
  second.doc->edit_area = nullptr;
  set_current_picture(nullptr);
}

// A layer dragged out of a document and dropped on the list's rectangle is
// offered to the portfolio under the name asked; once stored it has left the
// document and the list shows it. A drop beside the rectangle is refused.
TEST_F(PortfolioLists, ALayerDroppedOnTheImageListIsStoredAndListed) {
  install_materials_services();
  Portfolio([](LibraryRecordFile&) {});
  bp::Surface surface{200, 100};
  bp::WindowRef window = bp::NewWindow({300, 200, 500, 300}, "portfolio", true, 0, true, false, 0);
  window->surface = &surface;
  palette_rect_item item{nullptr, window, QDRect{10, 20, 74, 100}};
  std::unique_ptr<CPalettedBuddy> made = create_palette_buddy(&item, "Image List");
  auto* list = dynamic_cast<CImageListBuddy*>(made.get());
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(list->items().empty());

  canvas* document = new_item_document(40, 40);
  ASSERT_NE(document, nullptr);
  set_current_picture(document);
  layer* l = new_layer(8, 8, 0x336699);
  l->bounds = {2, 3, 10, 11};
  l->name = "Cloud";
  l->selected = 1;
  append_child(document, l);
  SetCurrentFloater(document, l);
  bp::SetModalDialogRunner([](bp::ModalDialog& dialog) {
    dialog.Find(3)->text = "Cloud";
    return bp::ModalDialogResult::kConfirmed;
  });
  const auto drop_at = [&](int32_t h, int32_t v) {
    document_drag_state().source = document;
    bp::Drag drag;
    bp::DragItem layer_item;
    layer_item.flavors.push_back(bp::DragFlavor{kLayerDragFlavor, bp::kFlavorSenderOnly, {}});
    drag.items.push_back(layer_item);
    drag.h = h;
    drag.v = v;
    return bp::inject_drag_drop(window, &drag);
  };
  EXPECT_NE(drop_at(300 + 5, 200 + 15), bp::kNoErr) << "beside the list";
  EXPECT_EQ(document->current_floater, l);
  EXPECT_EQ(drop_at(300 + 30, 200 + 20), bp::kNoErr);
  EXPECT_NE(document->current_floater, l) << "the layer left the document";
  ASSERT_EQ(Names(*list), std::vector<std::string>{"Cloud"});

  bp::SetModalDialogRunner(nullptr);
  made.reset();
  window->surface = nullptr;
  bp::DisposeWindow(window);
  set_current_picture(nullptr);
  release_cruiser(document);
}

// A palette window of 200 x 100 pixels drawn into `surface`.
legacy_palette* test_palette(int16_t id, bp::Surface* surface) {
  auto record = std::make_unique<legacy_palette>();
  record->id = id;
  record->content = std::make_unique<compiled_palette>();
  record->window = bp::NewWindow({0, 0, 200, 100}, "Images", true, 0, true, false, 0);
  record->window->surface = surface;
  return add_legacy_palette(std::move(record));
}

// A stored record of a kind-20 rectangle or a scroll bar bound to `source`.
std::vector<uint8_t> bound_record(bool scroll_bar, const std::string& source) {
  std::vector<uint8_t> r(2, 0xFF);
  const auto field = [&r](const std::string& text) {
    std::vector<uint8_t> f(64, 0);
    f[0] = uint8_t(text.size());
    std::memcpy(&f[1], text.data(), text.size());
    r.insert(r.end(), f.begin(), f.end());
  };
  if (scroll_bar) {
    field(source);
    field(source);
    r.resize(r.size() + 2);
  } else {
    field("");
    field("");
    field(source);
    field(source);
  }
  return r;
}

// In the list view (one column, five rows in view) twelve images are twelve
// rows: the bar's range is the seven rows out of view. An arrow moves a
// row, a page area min(rows in view, range / 2) = 3 rows, and the list
// follows the bar. Fewer rows than fit leave the bar without a range.
TEST_F(PortfolioLists, TheImageListScrollsWithItsBarAndItsRangeFollowsTheRows) {
  Portfolio([](LibraryRecordFile& f) {
    for (int i = 0; i < 12; ++i)
      Thumbnail(f, Add(f, "Image " + std::to_string(i), 4, 4), 32 * 32 * 4);
  });
  bp::Surface surface{200, 100};
  legacy_palette* palette = test_palette(74, &surface);
  palette_rect_item item{nullptr, palette->window, QDRect{0, 0, 180, 100}};
  std::unique_ptr<CPalettedBuddy> made = create_palette_buddy(&item, "Image List");
  auto* list = dynamic_cast<CImageListBuddy*>(made.get());
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->items().size(), 12u);
  ASSERT_TRUE(set_image_list_view(kListViewList));
  // Arrows at v 0..15 and 45..60, the track between.
  auto bar = std::make_unique<scroll_bar_object>();
  const std::vector<uint8_t> stored = bound_record(true, "Image List");
  bar->read_record(stored);
  bar->bounds_ = bar->frame = QDRect{0, 100, 60, 115};
  bar->attach(palette);
  bar->palette_shown(true);
  EXPECT_EQ(bp::GetControl32BitMaximum(bar->control), 12 - 5) << "asked as the window shows";

  bp::EventRecord press;
  press.what = bp::kMouseDownEvent;
  EXPECT_TRUE(bar->click(press, 105, 50));  // the down arrow
  EXPECT_EQ(list->first_row(), 1u);
  EXPECT_TRUE(bar->click(press, 105, 40));  // below the thumb
  EXPECT_EQ(list->first_row(), 4u);
  EXPECT_TRUE(bar->click(press, 105, 5));  // the up arrow
  EXPECT_EQ(list->first_row(), 3u);
  EXPECT_EQ(bp::GetControlValue(bar->control), 3);

  // Back to cells: five columns make three rows, and four fit.
  ASSERT_TRUE(set_image_list_view(kListViewThumbnails));
  EXPECT_EQ(bp::GetControl32BitMaximum(bar->control), 0);
  EXPECT_EQ(bar->control->hilite, bp::kControlInactivePart);

  bar.reset();
  made.reset();
  remove_legacy_palette(74);
  Quarn::Brushwerk::Menus::reset_palette_procedures_for_tests();
}

// The brush tracker's list has a row per tracker item, read again once the
// tracker changes, and takes no row as chosen while the tracker has none
// (choosing one would change the brush). Its bar scrolls it as the
// portfolios' bars do theirs.
TEST_F(PortfolioLists, TheTrackerListFollowsTheTrackerAndScrollsWithItsBar) {
  reset_brush_tracker_for_tests();
  BLTrackerBuddy& tracker = get_tracker_buddy();
  auto add = [&tracker](int n) {
    BLTrackerItem item;
    item.category = "Pens";
    item.name = "Pen " + std::to_string(n);
    item.variant.radius = float(n);
    ASSERT_TRUE(tracker.add_item(std::move(item), false, false, true));
  };
  for (int n = 1; n <= 12; ++n) add(n);
  bp::Surface surface{200, 100};
  legacy_palette* palette = test_palette(73, &surface);
  palette_rect_item item{nullptr, palette->window, QDRect{0, 0, 180, 100}};
  std::unique_ptr<CPalettedBuddy> made = create_palette_buddy(&item, "Tracker");
  auto* list = dynamic_cast<CTrackerListBuddy*>(made.get());
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->items().size(), 12u);
  EXPECT_EQ(list->items()[0]->Name(), "Pen 1");
  EXPECT_EQ(list->selected(), 0u);
  list->SetViewMode(CListBuddy::kListView);
  auto bar = std::make_unique<scroll_bar_object>();
  bar->read_record(bound_record(true, "Tracker"));
  bar->bounds_ = bar->frame = QDRect{0, 100, 60, 115};
  bar->attach(palette);
  bar->palette_shown(true);
  EXPECT_EQ(bp::GetControl32BitMaximum(bar->control), 12 - 5);
  bp::EventRecord press;
  press.what = bp::kMouseDownEvent;
  EXPECT_TRUE(bar->click(press, 105, 50));  // the down arrow
  EXPECT_EQ(list->first_row(), 1u);

  add(13);
  bar->redraw(false);
  EXPECT_EQ(list->items().size(), 13u) << "read again for the bar's range";
  EXPECT_EQ(bp::GetControl32BitMaximum(bar->control), 13 - 5);

  // The palette redraws the list at the tracker's notice (a finished
  // stroke's brush added): the redraw already reads the new row, since
  // nothing else would draw it again.
  {
    bwtest::DataSourceLog log;
    size_t rows_when_told = 0;
    log.on_call = [&](const bwtest::DataSourceLog::Call& c) {
      if (c.kind != 'f' || c.id != kTrackerChangedDataSource) return;
      list->Refresh();
      rows_when_told = list->items().size();
    };
    add(14);
    EXPECT_EQ(rows_when_told, 14u);
  }

  bar.reset();
  made.reset();
  EXPECT_EQ(CTrackerListBuddy::live(), nullptr);
  remove_legacy_palette(73);
  Quarn::Brushwerk::Menus::reset_palette_procedures_for_tests();
  reset_brush_tracker_for_tests();
}

// A tracker row's icon is its item's nib preview, opaque; an item without
// one has no icon.
TEST_F(PortfolioLists, TheTrackerRowsShowTheirVariantsNib) {
  reset_brush_tracker_for_tests();
  BLTrackerBuddy& tracker = get_tracker_buddy();
  BLTrackerItem with_nib;
  with_nib.category = "Pens";
  with_nib.name = "Nibbed";
  with_nib.nib_read = true;
  for (uint32_t n = 0; n < 900; ++n) with_nib.nib_picture.push_back(0xFF000000u | n);
  BLTrackerItem without;
  without.category = "Pens";
  without.name = "Bare";
  without.nib_read = true;
  without.variant.radius = 3;
  ASSERT_TRUE(tracker.add_item(std::move(with_nib), false, false, false));
  ASSERT_TRUE(tracker.add_item(std::move(without), false, false, false));
  CTrackerListBuddy list;
  list.Rebuild();
  ASSERT_EQ(list.items().size(), 2u);
  const bp::Handle icon = list.items()[0]->icon;
  ASSERT_NE(icon, nullptr);
  ExpectIconCorners(icon, [](int x, int y) { return uint32_t(y * 30 + x); });
  EXPECT_EQ(list.items()[1]->icon, nullptr);
  reset_brush_tracker_for_tests();
}

// The preview shows the chosen image's icon inside a grey frame; with no
// image chosen only the frame, over the palette's background.
TEST_F(PortfolioLists, TheImagePreviewShowsTheChosenIconInsideItsFrame) {
  Portfolio([](LibraryRecordFile& f) { Thumbnail(f, Add(f, "Blue", 4, 4), 32 * 32 * 4); });
  bp::Surface surface{200, 100};
  legacy_palette* palette = test_palette(75, &surface);
  palette_rect_item item{nullptr, palette->window, QDRect{0, 0, 60, 100}};
  std::unique_ptr<CPalettedBuddy> made = create_palette_buddy(&item, "Image List");
  auto* list = dynamic_cast<CImageListBuddy*>(made.get());
  ASSERT_NE(list, nullptr);
  ASSERT_NE(list->GetSelectedIcon(), nullptr);

  palettes::quickdraw_rect_object preview;
  const std::vector<uint8_t> stored = bound_record(false, "Current Image");
  preview.bounds_ = preview.frame = QDRect{60, 10, 92, 42};
  preview.read_record(stored);
  preview.attach(palette);
  PaletteDrawTarget target;
  ASSERT_TRUE(preview.draw(target, QDRect{0, 0, 100, 200}, kPaletteDrawPhase));
  const bp::Handle icon = list->GetSelectedIcon();
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {29, 29}})
    EXPECT_EQ(surface.pixel(11 + x, 61 + y) & 0xFFFFFFu, icon_pixel(icon, x, y) & 0xFFFFFFu);
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{10, 60}, {41, 91}, {41, 60}})
    EXPECT_EQ(surface.pixel(x, y) & 0xFFFFFFu, 0x999999u) << x << "," << y;

  list->set_selected(0);
  ASSERT_TRUE(preview.draw(target, QDRect{0, 0, 100, 200}, kPaletteDrawPhase));
  EXPECT_EQ(surface.pixel(11, 61) & 0xFFFFFFu, palettes::palette_background_color());
  EXPECT_EQ(surface.pixel(10, 60) & 0xFFFFFFu, 0x999999u);

  made.reset();
  remove_legacy_palette(75);
}

// Entries whose preview is missing or shorter than its header says make no
// row; a double click on an outline already centred in the view places it
// where it was saved, one that is not is moved to the centre.
TEST_F(PortfolioLists, SelectionRowsNeedAWholePreviewAndADoubleClickCentres) {
  const std::string path = (root_ / "Shapes.selections").string();
  ASSERT_TRUE(
      create_resource_file(TVXStringUTF8(path.c_str()), bp::FourCC("QZPF"), bp::FourCC("QZPC")));
  ASSERT_TRUE(open_selection_library(path));
  std::string stored;
  ASSERT_TRUE(add_library_entry(false, path, "Middle", seltest::square_block(22, 14, 20), &stored));
  ASSERT_TRUE(add_library_entry(false, path, "Corner", seltest::square_block(0, 0, 8), &stored));
  ASSERT_TRUE(add_library_entry(false, path, "Torn", seltest::square_block(0, 0, 4), &stored));
  int16_t torn = -1;
  std::vector<uint8_t> data;
  ASSERT_TRUE(library_entry_by_name("Torn", &data, &torn));
  std::vector<uint8_t> preview;
  ASSERT_TRUE(library_entry_preview(torn, &preview));
  preview.resize(preview.size() - 4);
  int16_t id = torn;
  ASSERT_TRUE(write_resource_bytes(get_selection_library_resfile(), int32_t(preview.size()),
                                   preview.data(), bp::FourCC("QZPI"), &id, "Torn", true));

  CSelectionBuddy list(false);
  list.Rebuild();
  ASSERT_EQ(Names(list), (std::vector<std::string>{"Middle", "Corner"}));
  EXPECT_EQ(chosen_library_entry_name(), "Middle");
  EXPECT_EQ(list.GetContentKind(), "selectionportfolio");

  seltest::SelectionDocument d;
  EditArea view;
  ASSERT_TRUE(seltest::show_small_document(d.doc, &view, QDRect{0, 0, 48, 64}));
  set_current_edit_area(&view);
  d.doc->view_scale = 0x10000;
  struct Case {
    uint32_t row;
    QDRect marquee;
  } cases[] = {{1, QDRect{14, 22, 34, 42}}, {2, QDRect{20, 28, 28, 36}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    list.set_selected(c.row);
    list.SelectionChanged();
    int16_t h = 0, w = 0;
    ASSERT_TRUE(list.GetDragSize(&h, &w));
    list.DoubleClick();
    EXPECT_EQ(d.doc->marquee_rect.top, c.marquee.top);
    EXPECT_EQ(d.doc->marquee_rect.left, c.marquee.left);
    EXPECT_EQ(d.doc->marquee_rect.bottom, c.marquee.bottom);
    EXPECT_EQ(d.doc->marquee_rect.right, c.marquee.right);
  }
  d.doc->edit_area = nullptr;
}

}  // namespace portfolio_lists_test
