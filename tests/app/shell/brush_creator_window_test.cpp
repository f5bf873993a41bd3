// The Brush Creator window in a started application: the panels drawn round
// the scratch document in the same window pixels, the settings kept in the
// primary resource file (read when the window opens, written as they
// change and when it closes), Brush Creator mode entered and left as the
// front document changes, the Clear command, and clicks reaching the panels.
#include "app/brushcreator/BLEventHandler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/brushcreator/BLBrushController.h"
#include "app/brushcreator/BLControls.h"
#include "app/brushcreator/BLPreviewButton.h"
#include "app/brushcreator/BLRandomizer.h"
#include "app/brushcreator/BLScratchPad.h"
#include "app/brushcreator/BrushCreatorMenus.h"
#include "app/brushcreator/BrushCreatorSettings.h"
#include "app/brushcreator/StrokePreview.h"
#include "app/databinding/FeatureSwitches.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/view/ViewOverlays.h"
#include "app/document/view/ViewState.h"
#include "app/fileio/DocumentWindows.h"
#include "app/menus/BrushVariantCommands.h"
#include "app/menus/MenuBuilder.h"
#include "app/menus/MenuModel.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/palettes/LegacyPaletteTable.h"
#include "app/services/ResourceFileHelpers.h"
#include "app/shell/EventLoop.h"
#include "app/shell/PaletteLayouts.h"
#include "app/shell/Startup.h"
#include "app/tools/ToolChoice.h"
#include "app/views/BwrkEditArea.h"
#include "app/views/DocRedraw.h"
#include "app/views/DocWindow.h"
#include "app/views/DocWindowEvents.h"
#include "app/views/DocWindowHelpTags.h"
#include "app/views/DocWindowSeams.h"
#include "app/views/GridMenuCommands.h"
#include "app/workspace/ContentsManager.h"
#include "foundation/VXResourceFiles.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/window.h"
#include "platform/toolbox/window_content.h"
#include "support/picture_pixels.h"
#include "support/test_env.h"

namespace brush_creator_window_test {
namespace {

namespace bc = Quarn::Brushwerk::BrushCreator;
namespace bv = bw::views;
namespace menus = Quarn::Brushwerk::Menus;
namespace pf = bw::platform;
namespace tools = Quarn::Brushwerk::Tools;

class BrushCreatorWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::reset_menu_manager_for_tests();
    replace_feature_set(
        std::make_unique<Quarn::Brushwerk::Feature>(Quarn::Brushwerk::Configuration::kFull));
    ASSERT_TRUE(InitToolbox());
    ASSERT_TRUE(StartApplication());
    path = (std::filesystem::canonical(bwtest::FreshDir("bc_window")) / "Primary").string();
    ASSERT_TRUE(create_resource_file(TVXStringUTF8(path.c_str()), 0x70726566u, 0x515A5043u));
    file = open_resource_file(TVXStringUTF8(path.c_str()), true);
    ASSERT_GT(file, 0);
    GetContentsManager().GetPrimaryResourceFile().SetRefNum(file, false);
    // A palette for the layouts to keep.
    if (get_palette_record(kFirstTestPalette) == nullptr) {
      auto p = std::make_unique<legacy_palette>();
      p->id = kFirstTestPalette;
      p->window =
          pf::NewWindow(pf::RegionRect{700, 200, 860, 300}, "palette", true, 0, false, false, 0);
      add_legacy_palette(std::move(p));
    }
  }
  void TearDown() override {
    end_application(false);
    GetContentsManager().GetPrimaryResourceFile().SetRefNum(-1, true);
    pf::reset_menu_manager_for_tests();
  }

  static constexpr int16_t kFirstTestPalette = 6;

  static canvas* Plain(const char* name) {
    NewDocumentSettings settings;
    settings.width = 60;
    settings.height = 40;
    return bv::create_document(settings, 0x00FFFFFFu, 0, name);
  }
  static bc::BLEventHandler* Open() {
    canvas* document = menus::show_brush_creator();
    return bc::BLEventHandler::ForDocument(document);
  }
  static void Close(bc::BLEventHandler* h) {
    ASSERT_NE(h, nullptr);
    bv::close_document(h->Document(), false);
  }
  bool Stored(bc::BrushCreatorSettings* out) const {
    bool found = false;
    return bc::read_brush_creator_settings(file, out, &found).ok() && found;
  }
  static bool CreatorBarShown() {
    const menus::MenuEntry* e = menus::find_menu_for_key("BrushLab|File");
    return e != nullptr && pf::IsMenuInserted(e->menu);
  }
  // A press at a point local to the handler's window.
  static pf::EventRecord Press(bc::BLEventHandler* h, int32_t x, int32_t y) {
    pf::EventRecord e;
    e.what = pf::kMouseDownEvent;
    e.h = h->GetMacWindow()->bounds.left + x;
    e.v = h->GetMacWindow()->bounds.top + y;
    return e;
  }
  static void PostRelease(int32_t h, int32_t v) {
    pf::PointerEvent e;
    e.kind = pf::kMouseUp;
    e.hasLocation = true;
    e.h = h;
    e.v = v;
    pf::PostPointerEvent(e);
  }

  std::string path;
  int16_t file = -1;
};

TEST_F(BrushCreatorWindowTest, AFirstOpeningShowsTheStrokeDesignerAndClosingStoresTheSettings) {
  bc::BLEventHandler* h = Open();
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(h->InBrushCreatorMode());
  ASSERT_NE(h->Tabs(), nullptr);
  EXPECT_EQ(h->Tabs()->GetCurrentTab(), bc::kBLStrokeDesignerTab);
  EXPECT_NE(h->Randomizer(), nullptr);
  EXPECT_NE(h->Transposer(), nullptr);
  EXPECT_NE(h->StrokeDesigner(), nullptr);
  EXPECT_EQ(get_current_tool_id(), bc::kBLBrushTool);
  EXPECT_TRUE(CreatorBarShown());
  // Its document is named from the string table.
  EXPECT_EQ(std::string(h->Document()->file_name.UTF8CString()), "Brush Creator");
  // The main preview plays its stroke and waits to be rendered.
  ASSERT_NE(h->MainPreview()->Preview(), nullptr);
  EXPECT_GT(h->MainPreview()->Preview()->GetStrokePointCount(), 0);
  const auto& queue = bc::BLPreviewButton::RenderQueue();
  EXPECT_NE(std::find(queue.begin(), queue.end(), h->MainPreview()), queue.end());
  // The kind label names the current brush's kind.
  EXPECT_EQ(h->KindLabelEntry(), bc::kBLKindLabelOther);
  // The background button from the shipped metrics "22 65 6".
  const QDRect f = h->Frame();
  EXPECT_EQ(h->BackgroundButton()->Frame().top, f.bottom - 28);
  EXPECT_EQ(h->BackgroundButton()->Frame().bottom - h->BackgroundButton()->Frame().top, 22);

  const pf::RegionRect bounds = h->GetMacWindow()->bounds;
  Close(h);
  EXPECT_TRUE(bc::BLEventHandler::Handlers().empty());
  EXPECT_FALSE(CreatorBarShown());
  bc::BrushCreatorSettings s;
  ASSERT_TRUE(Stored(&s));
  EXPECT_EQ(s.tab, bc::kBLStrokeDesignerTab);
  EXPECT_EQ(s.bounds.left, bounds.left);
  EXPECT_EQ(s.bounds.bottom, bounds.bottom);
  EXPECT_FALSE(read_palette_layout(file, kBrushCreatorLayoutType, bc::kBLCreatorLayoutId).empty());
  EXPECT_FALSE(read_palette_layout(file, kBrushCreatorLayoutType, bc::kBLPreviousLayoutId).empty());
}

TEST_F(BrushCreatorWindowTest, ReopeningRestoresTheTabAndTheBoundsAndThePanelsFollowThem) {
  bc::BLEventHandler* h = Open();
  ASSERT_NE(h, nullptr);
  h->Tabs()->SelectTab(0);
  pf::RegionRect moved = h->GetMacWindow()->bounds;
  moved.left += 30;
  moved.top += 20;
  moved.right += 70;
  moved.bottom += 60;
  SetDocWindowBounds(*FindDocWindow(h->GetMacWindow()), moved);
  Close(h);

  h = Open();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->Tabs()->GetCurrentTab(), 0);
  const pf::RegionRect& b = h->GetMacWindow()->bounds;
  EXPECT_EQ(std::vector<int32_t>({b.top, b.left, b.bottom, b.right}),
            std::vector<int32_t>({moved.top, moved.left, moved.bottom, moved.right}));
  // The tree and the scratch pad took the new size.
  const QDRect f = h->Frame();
  EXPECT_EQ(f.right - f.left, moved.right - moved.left);
  EXPECT_EQ(h->ScratchPad()->Frame().right, f.right - 7);
  EXPECT_EQ(h->ScratchPad()->Frame().bottom, f.bottom - 32);
  EXPECT_EQ(h->BackgroundButton()->Frame().top, f.bottom - 28);
}

// The settings are stored as they change, not only when the window goes:
// a crash keeps the tab chosen last.
TEST_F(BrushCreatorWindowTest, AChangeIsStoredWhileTheWindowIsOpen) {
  bc::BLEventHandler* h = Open();
  ASSERT_NE(h, nullptr);
  h->Tabs()->SelectTab(1);
  // A press on the panels' bare background.
  EXPECT_TRUE(h->PanelsClick(Press(h, h->Frame().right - 3, 3)));
  bc::BrushCreatorSettings s;
  ASSERT_TRUE(Stored(&s));
  EXPECT_EQ(s.tab, 1);
  // So is a new place of the window.
  pf::RegionRect moved = h->GetMacWindow()->bounds;
  moved.left += 40;
  moved.right += 40;
  SetDocWindowBounds(*FindDocWindow(h->GetMacWindow()), moved);
  ASSERT_TRUE(Stored(&s));
  EXPECT_EQ(s.bounds.left, moved.left);
  // A press on the scratch document is the document's.
  const QDRect hole = h->DocumentHole();
  EXPECT_FALSE(h->PanelsClick(Press(h, hole.left + 5, hole.top + 5)));
}

TEST_F(BrushCreatorWindowTest, AnotherDocumentGetsTheMenusTheToolAndTheTracingPaperBack) {
  canvas* plain = Plain("plain");
  ASSERT_NE(plain, nullptr);
  tools::choose_tool(2);
  const int16_t tool = get_current_tool_id();
  ASSERT_NE(tool, bc::kBLBrushTool);
  toggle_tracing_paper(true);
  ASSERT_TRUE(tracing_paper_shown());

  bc::BLEventHandler* h = Open();
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(CreatorBarShown());
  EXPECT_FALSE(tracing_paper_shown());
  EXPECT_EQ(get_current_tool_id(), bc::kBLBrushTool);

  ASSERT_TRUE(bv::set_current_document(plain));
  EXPECT_FALSE(h->InBrushCreatorMode());
  EXPECT_FALSE(h->IsActive());
  EXPECT_FALSE(CreatorBarShown());
  EXPECT_TRUE(tracing_paper_shown());
  EXPECT_EQ(get_current_tool_id(), tool);

  // And back again.
  ASSERT_TRUE(bv::set_current_document(h->Document()));
  EXPECT_TRUE(h->InBrushCreatorMode());
  EXPECT_TRUE(CreatorBarShown());
  EXPECT_FALSE(tracing_paper_shown());
}

TEST_F(BrushCreatorWindowTest, APerspectiveGridComesBackAsAPerspectiveGrid) {
  canvas* plain = Plain("plain");
  ASSERT_NE(plain, nullptr);
  ASSERT_TRUE(toggle_perspective_grid());
  bc::BLEventHandler* h = Open();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(grid_settings().shown, 0);
  ASSERT_TRUE(bv::set_current_document(plain));
  EXPECT_NE(grid_settings().shown, 0);
  EXPECT_NE(grid_settings().perspective, 0);
}

TEST_F(BrushCreatorWindowTest, ClearPaintsTheBackgroundAgain) {
  bc::BLEventHandler* h = Open();
  ASSERT_NE(h, nullptr);
  canvas* pad = h->Document();
  menus::EntryArguments a;
  a.numbers = {menus::kBackgroundColourCommand};
  a.document = pad;
  ASSERT_TRUE(menus::run_named_entry_point("set_brush_creator_background", a).has_value());
  auto at = [&](int32_t x, int32_t y) {
    return bwtest::PicturePixels(pad)[size_t(y) * size_t(pad->width) + size_t(x)] & 0xFFFFFFu;
  };
  EXPECT_EQ(at(3, 3), 0xFF0000u);
  std::vector<uint32_t> row(size_t(pad->width), 0xFF00FF00u);
  WritePictureRow(colour_plane_of(pad), 3, 0, pad->width, row.data());
  ASSERT_EQ(at(3, 3), 0x00FF00u);
  ASSERT_TRUE(menus::run_named_entry_point("brush_creator_clear_view", {}).has_value());
  EXPECT_EQ(at(3, 3), 0xFF0000u);
}

// The window's pixels: the panels in the dialog background round the
// scratch document, which the document window draws and draws again when
// it changes.
TEST_F(BrushCreatorWindowTest, ThePanelsAndTheScratchDocumentShareTheWindow) {
  bc::BLEventHandler* h = Open();
  ASSERT_NE(h, nullptr);
  pf::WindowRef window = h->GetMacWindow();
  DocWindowDraw(window, pf::Region());
  ASSERT_NE(window->surface, nullptr);
  auto pixel = [&](int32_t x, int32_t y) { return window->surface->pixel(x, y) & 0xFFFFFFu; };
  // Picture point (3, 2) where the window shows it (the view's rectangle
  // of a picture pixel reaches one pixel higher).
  const QDRect at = [&] {
    const QDRect r{2, 2, 3, 3};
    const QDRect v = EditAreaPictureRectToVisibleView(*h->EditAreaOf(), &r);
    return QDRect{int16_t(v.top + 1), int16_t(v.left + 1), v.bottom, v.right};
  }();
  const QDRect hole = h->DocumentHole();
  ASSERT_GE(at.left, hole.left);
  ASSERT_GE(at.top, hole.top);
  EXPECT_EQ(pixel(h->Frame().right - 3, 3), bc::bl_dialog_background_color() & 0xFFFFFFu);
  EXPECT_EQ(pixel(at.left, at.top), 0xFFFFFFu);  // white paper

  canvas* pad = h->Document();
  std::vector<uint32_t> row(size_t(pad->width), 0xFF0000FFu);
  WritePictureRow(colour_plane_of(pad), 2, 0, pad->width, row.data());
  inval_picture_rect(pad, QDRect{2, 0, 3, int16_t(pad->width)});
  const pf::Region invalid = window->update_region;
  pf::BeginUpdate(window);
  pf::EndUpdate(window);
  DocWindowDraw(window, invalid);
  update_document_window_now(*h->EditAreaOf());
  EXPECT_EQ(pixel(at.left, at.top), 0x0000FFu);
  EXPECT_EQ(pixel(h->Frame().right - 3, 3), bc::bl_dialog_background_color() & 0xFFFFFFu);
  // The picture stands in the middle of the view between the panels (it
  // used to be centred in the whole window, under the panels): the
  // painted row is the picture's third.
  int32_t first_x = -1, first_y = -1;
  for (int32_t y = 0; y < window->surface->height() && first_y < 0; ++y)
    for (int32_t x = 0; x < window->surface->width(); ++x)
      if (pixel(x, y) == 0x0000FFu) {
        first_x = x;
        first_y = y;
        break;
      }
  const QDRect& view = pad->view_bounds;
  EXPECT_GE(view.left, hole.left);
  EXPECT_GE(view.top, hole.top);
  EXPECT_NEAR(first_x, view.left + (view.right - view.left - pad->width) / 2, 1);
  EXPECT_NEAR(first_y, view.top + (view.bottom - view.top - pad->height) / 2 + 2, 1);
}

// A grid cell of the randomizer, clicked in the window, makes its brush the
// current one; a press released outside the cell changes nothing.
TEST_F(BrushCreatorWindowTest, ARandomizerCellClickedInTheWindowBecomesTheBrush) {
  bc::BLEventHandler* h = Open();
  ASSERT_NE(h, nullptr);
  h->Tabs()->SelectTab(0);
  ASSERT_NE(h->Randomizer(), nullptr);
  ASSERT_FALSE(h->Randomizer()->Items().empty());
  bc::BLRandomizer::GridItem* cell = h->Randomizer()->Items()[1];
  ASSERT_FALSE(cell->IsBlank());
  const QDRect r = cell->Frame();
  const int32_t x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
  const pf::RegionRect& b = h->GetMacWindow()->bounds;
  struct Counter : bc::BLListener {
    void ListenToMessage(int32_t message, void*) override {
      if (message == bc::kBLMsgVariantChanged) ++changes;
    }
    int changes = 0;
  } counter;
  bc::BLBrushController::GetInstance().AddListener(&counter);

  PostRelease(b.left + x, b.top + r.bottom + 40);
  EXPECT_TRUE(h->PanelsClick(Press(h, x, y)));
  EXPECT_EQ(counter.changes, 0);

  PostRelease(b.left + x, b.top + y);
  EXPECT_TRUE(h->PanelsClick(Press(h, x, y)));
  EXPECT_GE(counter.changes, 1);
  bc::BLBrushController::GetInstance().RemoveListener(&counter);
}

// The pointer resting on a panel control shows its help text; on the bare
// background nothing.
TEST_F(BrushCreatorWindowTest, APanelControlShowsItsHelpTag) {
  bc::BLEventHandler* h = Open();
  ASSERT_NE(h, nullptr);
  BwrkDocWindow* w = FindDocWindow(h->GetMacWindow());
  ASSERT_NE(w, nullptr);
  const auto& shell = doc_window_shell_services();
  ASSERT_NE(shell.tooltip_window, nullptr);
  const QDRect r = h->BackgroundButton()->Frame();
  const int16_t x = int16_t((r.left + r.right) / 2), y = int16_t((r.top + r.bottom) / 2);
  EXPECT_TRUE(h->PanelsAdjustCursor(Press(h, h->Frame().right - 3, 3)));
  ShowDocWindowHelpTag(*w, int16_t(h->Frame().right - 3), 3);
  EXPECT_EQ(shell.tooltip_window(), nullptr);
  EXPECT_TRUE(h->PanelsAdjustCursor(Press(h, x, y)));
  ShowDocWindowHelpTag(*w, x, y);
  EXPECT_NE(shell.tooltip_window(), nullptr);
  DismissDocWindowHelpTag();
}

TEST(BLBackgroundButtonFrame, TakesTheNumbersTheTextHolds) {
  const QDRect f{0, 0, 600, 800};
  struct Case {
    const char* text;
    int top, height, width;
  };
  const std::vector<Case> cases = {
      {"28 90 3", 600 - 31, 28, 90}, {"22 65 6", 600 - 28, 22, 65}, {"", 600 - 28, 22, 65},
      {"30", 600 - 28, 30, 65},      {"30 100", 600 - 28, 30, 100}, {"wide", 600 - 28, 22, 65},
  };
  for (const Case& c : cases) {
    const QDRect r = bc::BLBackgroundButtonFrame(f, c.text);
    EXPECT_EQ(r.top, c.top) << c.text;
    EXPECT_EQ(r.bottom - r.top, c.height) << c.text;
    EXPECT_EQ(r.right - r.left, c.width) << c.text;
    EXPECT_EQ(r.left, 379) << c.text;
  }
}

}  // namespace
}  // namespace brush_creator_window_test
