// A document as a user works on it in a started application: the menu
// shortcuts go through the event queue and the menu bar to the command,
// which must run whenever the menu shows its item enabled; the close box of
// a changed document asks on the display's alert first.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "BrushEngine/EngineHost.h"
#include "BrushEngine/dabs/DabStamp.h"
#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/host/EngineState.h"
#include "BrushEngine/host/PenTypes.h"
#include "BrushEngine/pen_fixture.h"
#include "app/databinding/FeatureSwitches.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/fileio/DocumentWindows.h"
#include "app/fileio/NativeDocument.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/CommandTable.h"
#include "app/shell/EventLoop.h"
#include "app/shell/FileCommands.h"
#include "app/shell/Quit.h"
#include "app/shell/Startup.h"
#include "app/shell/loop_driver.h"
#include "app/tools/ToolManager.h"
#include "app/views/BwrkEditArea.h"
#include "platform/display/alert_window.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/window.h"
#include "rip/PicDB.h"
#include "support/test_env.h"

namespace menu_shortcuts_test {
namespace {

namespace fs = std::filesystem;
namespace pf = bw::platform;
namespace menus = Quarn::Brushwerk::Menus;

constexpr int32_t kWidth = 120, kHeight = 80;

uint64_t PixelHash(canvas* document) {
  uint64_t hash = 1469598103934665603ull;
  std::vector<uint32_t> row(size_t(document->width));
  for (int32_t y = 0; y < document->height; ++y) {
    ReadPictureRow(colour_plane_of(document), y, 0, document->width, row.data());
    for (uint32_t pixel : row) hash = (hash ^ pixel) * 1099511628211ull;
  }
  return hash;
}

class MenuShortcuts : public ::testing::Test {
 protected:
  void SetUp() override {
    Quarn::Brushwerk::enable_feature_for_run("ft_RIFF");
    ASSERT_TRUE(InitToolbox());
    ASSERT_TRUE(StartApplication());
    started_ = true;
    folder_ = bwtest::FreshDir("menu_shortcuts");
    file_ = folder_ / "paper.rif";
    canvas* blank = NewPicture(kHeight, kWidth, file_.c_str(), 0x00FFFFFF, false);
    ASSERT_NE(blank, nullptr);
    ASSERT_EQ(bw::fileio::write_riff_document_file(blank, file_.string(), true, false), 0);
    release_picture(blank);
    ASSERT_TRUE(open_document_with_options(file_.string(), false, nullptr, nullptr, 0, false));
    document_ = get_current_picture();
    ASSERT_NE(document_, nullptr);
    Quarn::Brushwerk::Tools::GetToolManager().SelectTool(Quarn::Brushwerk::Tools::kBrushTool);
    // A plain round dab in opaque red: the test program has no brush
    // library to choose from.
    engine_host_variables& h = engine_host_store();
    brush_variant& v = h.variant;
    v.pen_type = kPenOpacity;
    v.opacity = v.grain = v.max_grain = v.resat = v.thinness = v.boost = 1.0f;
    v.radius = 3.0f;
    v.min_radius_fraction = 1.0f;
    v.advance = 0.1f;
    h.current_colour = h.dab.dab_colour = 0x00FF0000;
    h.dab.z_drawing_mask = 1;
    pens_.InstallIn(h);
    ASSERT_TRUE(alloc_dab_thread_state());
    take_dab_build_snapshot();
  }
  void TearDown() override {
    pf::SetAlertRunner(nullptr);
    if (!started_) return;
    LoopGlobals& loop = loop_globals();
    loop.loop_waiting = true;
    if (document_ != nullptr) document_->change_marker.changed = 0;
    request_quit();
    loop.loop_waiting = loop.quit_flag = loop.quit_in_progress = false;
    end_application(false);
    reset_feature_set_for_tests();
  }

  static void RunLoop() { shelltest::RunLoopUntilIdle(); }
  static void Pointer(uint32_t kind, int32_t h, int32_t v) { shelltest::PostPointerAt(kind, h, v); }
  static void Key(char c, uint16_t modifiers) {
    pf::EventRecord e;
    e.what = pf::kKeyDownEvent;
    e.message = uint8_t(c);
    e.modifiers = modifiers;
    pf::PostEvent(e);
    RunLoop();
  }
  // A drag across the middle of the picture, in global coordinates.
  void Stroke(int16_t row = 40) {
    BwrkEditArea* area = AsBwrkEditArea(document_->edit_area);
    ASSERT_NE(area, nullptr);
    const QDRect view = EditAreaPictureRectToView(*area, QDRect{row, 20, int16_t(row + 1), 100});
    const pf::WindowRef window = pf::FrontWindow();
    const int32_t v = window->bounds.top + view.top, left = window->bounds.left + view.left;
    const int32_t right = window->bounds.left + view.right;
    pf::SetMouseCoalescingEnabled(false);
    Pointer(pf::kMouseDown, left, v);
    for (int32_t h = left + 2; h < right; h += 2) Pointer(pf::kMouseDragged, h, v);
    Pointer(pf::kMouseUp, right, v);
    RunLoop();
  }

  // A click on the front window's close box.
  static void ClickCloseBox() {
    const pf::WindowRef window = pf::FrontWindow();
    ASSERT_NE(window, nullptr);
    const int32_t title = pf::window_title_bar_height(window);
    for (int32_t v = window->bounds.top - title; v < window->bounds.top; ++v) {
      for (int32_t h = window->bounds.left; h < window->bounds.left + 40; ++h) {
        pf::WindowRef hit = nullptr;
        if (pf::FindWindow(h, v, &hit) != pf::kInGoAway || hit != window) continue;
        Pointer(pf::kMouseDown, h, v);
        Pointer(pf::kMouseUp, h, v);
        RunLoop();
        return;
      }
    }
    ADD_FAILURE() << "the window has no close box";
  }

  enginetest::OneRoundPenTable pens_;
  fs::path folder_, file_;
  canvas* document_ = nullptr;
  bool started_ = false;
};

struct Shortcut {
  const char* key;
  char character;
  uint16_t modifiers;
};
constexpr Shortcut kShortcuts[] = {
    {"MenuEdit|Undo", 'z', pf::kModifierCommand},
    {"MenuEdit|Redo", 'Z', pf::kModifierCommand | pf::kModifierShift},
    {"MenuFile|Save", 's', pf::kModifierCommand},
};

// The menu's item, found as a typed key finds it, is enabled exactly when
// the command's own check lets it run.
void ExpectMenusAgreeWithCommands(const char* moment) {
  menus::update_menus();
  for (const Shortcut& s : kShortcuts) {
    const bool shown = pf::MenuKey(uint8_t(s.character), s.modifiers) != 0;
    EXPECT_EQ(shown, menus::IsCommandKeyEnabled(s.key)) << s.key << " " << moment;
  }
}

TEST_F(MenuShortcuts, TypedShortcutsUndoRedoAndSaveAStroke) {
  const uint64_t blank = PixelHash(document_);
  ExpectMenusAgreeWithCommands("on opening");
  EXPECT_FALSE(menus::IsCommandKeyEnabled("MenuEdit|Undo"));
  EXPECT_FALSE(menus::IsCommandKeyEnabled("MenuFile|Save"));

  Stroke();
  const uint64_t painted = PixelHash(document_);
  ASSERT_NE(painted, blank) << "the drag painted nothing";
  ExpectMenusAgreeWithCommands("after the stroke");
  EXPECT_TRUE(menus::IsCommandKeyEnabled("MenuEdit|Undo"));
  EXPECT_TRUE(menus::IsCommandKeyEnabled("MenuFile|Save"));

  Key('z', pf::kModifierCommand);
  EXPECT_EQ(PixelHash(document_), blank) << "Command-Z left the stroke";
  ExpectMenusAgreeWithCommands("after Undo");
  EXPECT_TRUE(menus::IsCommandKeyEnabled("MenuEdit|Redo"));

  Key('Z', pf::kModifierCommand | pf::kModifierShift);
  EXPECT_EQ(PixelHash(document_), painted) << "Command-Shift-Z did not bring the stroke back";

  const std::string before = bwtest::ReadFileBytes(file_);
  Key('s', pf::kModifierCommand);
  EXPECT_EQ(document_->change_marker.changed, 0) << "Command-S left the document unsaved";
  EXPECT_NE(bwtest::ReadFileBytes(file_), before) << "Command-S did not write the file";
  ExpectMenusAgreeWithCommands("after saving");
  EXPECT_FALSE(menus::IsCommandKeyEnabled("MenuFile|Save"));

  const std::string saved = bwtest::ReadFileBytes(file_);
  canvas* read =
      bw::fileio::read_native_document_bytes(std::vector<uint8_t>(saved.begin(), saved.end()));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(PixelHash(read), painted) << "the saved file lost the stroke";
  release_picture(read);

  Key('z', pf::kModifierCommand);
  EXPECT_EQ(PixelHash(document_), blank) << "Command-Z after saving left part of the stroke";
  Key('Z', pf::kModifierCommand | pf::kModifierShift);
  Key('s', pf::kModifierCommand);
  const uint64_t resaved = PixelHash(document_);
  Stroke(60);
  EXPECT_NE(PixelHash(document_), resaved) << "a stroke right after saving painted nothing";
  EXPECT_NE(document_->change_marker.changed, 0) << "a stroke right after saving left no change";
}

// The display's alert, answered by a key typed while it is up.
uint8_t& answer_key() {
  static uint8_t key = 0;
  return key;
}
int16_t AnswerWithKey(pf::Alert& alert) {
  pf::EventRecord e;
  e.what = pf::kKeyDownEvent;
  e.message = answer_key();
  pf::PostEvent(e);
  return pf::run_desktop_alert(alert);
}

TEST_F(MenuShortcuts, TheCloseBoxAsksBeforeAChangedDocumentGoes) {
  pf::SetAlertRunner(&AnswerWithKey);
  Stroke();
  const uint64_t painted = PixelHash(document_);
  ASSERT_NE(document_->change_marker.changed, 0);
  const std::string before = bwtest::ReadFileBytes(file_);

  answer_key() = 27;  // Escape: Cancel
  ClickCloseBox();
  ASSERT_EQ(bw::views::document_windows_state().documents.size(), 1u) << "Cancel closed it";
  EXPECT_EQ(bwtest::ReadFileBytes(file_), before);
  EXPECT_EQ(pf::shown_alert_buttons().size(), 0u);

  answer_key() = 13;  // Return: Yes, save
  ClickCloseBox();
  EXPECT_TRUE(bw::views::document_windows_state().documents.empty());
  document_ = nullptr;
  const std::string saved = bwtest::ReadFileBytes(file_);
  ASSERT_NE(saved, before) << "Yes did not save";
  canvas* read =
      bw::fileio::read_native_document_bytes(std::vector<uint8_t>(saved.begin(), saved.end()));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(PixelHash(read), painted);
  release_picture(read);
}

}  // namespace
}  // namespace menu_shortcuts_test
