// The Window menu's document items, the Clone Source submenu, choosing a
// clone source from it, and "set_clone_source" in text, record and play.
#include "app/menus/WindowMenu.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/databinding/FeatureSwitches.h"
#include "app/databinding/PendingUpdates.h"
#include "app/document/model/FrameStack.h"
#include "app/document/model/Picture.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/ViewState.h"
#include "app/fileio/DocumentWindows.h"
#include "app/formats/MovieCloneSource.h"
#include "app/menus/CommandBindings.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/MenuBuilder.h"
#include "app/menus/MenuDispatch.h"
#include "app/menus/menus_wiring.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRegistry.h"
#include "app/scripts/ScriptPlayer.h"
#include "app/scripts/ScriptText.h"
#include "platform/toolbox/menus.h"
#include "support/script_engine.h"

using namespace bw::scriptcore;

namespace window_menu_test {

using namespace Quarn::Brushwerk::Menus;
namespace pm = bw::platform;

constexpr int16_t kWindowId = 120;
constexpr int16_t kCloneId = 121;

class WindowMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_menus_for_tests();
    pm::reset_menu_manager_for_tests();
    reset_picture_globals_for_tests();
    reset_movie_clone_source_for_tests();
    bwtest::InstallScriptEngine();
    register_window_menu_commands();
    ASSERT_TRUE(InitScriptEngine());
    window = pm::NewMenu(kWindowId, "Window");
    for (const char* own : {"Zoom", "Tile", "Palettes"}) pm::AppendMenuItemText(window, own);
    pm::InsertMenu(window, 0);
    set_menu_for_key(kWindowMenuKey, {window, kWindowId});
    window_menu_state().first_document_item = int16_t(pm::CountMenuItems(window) + 2);
    pm::MenuRef clone = pm::NewMenu(kCloneId, "Clone Source");
    pm::AppendMenuItemText(clone, "Earlier");
    set_menu_for_key(kCloneSourceMenuKey, {clone, kCloneId});
  }
  void TearDown() override {
    menu_dispatch_globals().open_edit_areas.clear();
    bw::views::document_windows_state().documents.clear();
    set_current_edit_area(nullptr);
    for (canvas* c : documents) release_picture(c);
    reset_feature_set_for_tests();
    reset_menus_for_tests();
    reset_picture_globals_for_tests();
    reset_movie_clone_source_for_tests();
  }

  // An open document of that name, shown in an edit area of its own.
  canvas* Open(const char* name, bool frame_stack = false) {
    canvas* c = new canvas();
    c->is_document = 1;
    c->file_name.AssignUTF8(name);
    if (frame_stack) c->frame_stack = &stack;
    documents.push_back(c);
    areas.push_back(std::make_unique<EditArea>());
    areas.back()->document = c;
    menu_dispatch_globals().open_edit_areas.push_back(areas.back().get());
    bw::views::document_windows_state().documents.push_back({c, nullptr, false});
    return c;
  }
  static pm::MenuRef CloneMenu() { return find_menu_for_key(kCloneSourceMenuKey)->menu; }
  static std::vector<std::string> Texts(pm::MenuRef menu) {
    std::vector<std::string> out;
    for (uint16_t i = 1; i <= pm::CountMenuItems(menu); ++i)
      out.push_back(pm::GetMenuItemText(menu, i));
    return out;
  }
  static std::vector<bool> Checks(pm::MenuRef menu) {
    std::vector<bool> out;
    for (uint16_t i = 1; i <= pm::CountMenuItems(menu); ++i)
      out.push_back(pm::IsMenuItemChecked(menu, i));
    return out;
  }
  static record_stream* Recording() {
    record_stream* s = create_record_stream(StreamMedium::kMemory);
    s->flags |= kStreamRecording;
    return s;
  }
  static std::vector<uint8_t> Finish(record_stream* s) {
    finish_record_stream(s);
    std::vector<uint8_t> bytes = record_stream_bytes(s);
    close_record_stream(s);
    delete s;
    return bytes;
  }
  static std::vector<uint8_t> Parse(const std::string& text) {
    record_stream* w = create_record_stream(StreamMedium::kMemory);
    EXPECT_TRUE(import_text_script_bytes(w, std::vector<uint8_t>(text.begin(), text.end())))
        << text;
    return Finish(w);
  }
  static bool Play(const std::vector<uint8_t>& record) {
    const ScriptCommandDecl* decl = script_command_decl_named("set_clone_source");
    EXPECT_NE(decl, nullptr);
    return decl->entries.play(record.data(), record.size(), ScriptPlayback{});
  }

  pm::MenuRef window = nullptr;
  FrameStack stack;
  std::vector<canvas*> documents;
  std::vector<std::unique_ptr<EditArea>> areas;
};

TEST_F(WindowMenuTest, ThreeDocumentsAreListedInBothMenus) {
  Open("Sunset.rif");
  canvas* second = Open("Movie.frm", true);
  Open("Sketch");
  set_current_edit_area(areas[1].get());
  picture_globals().clone_source = second;
  for (int pass = 0; pass < 2; ++pass) {
    rebuild_window_menu();
    std::vector<std::string> texts = Texts(window);
    ASSERT_EQ(texts.size(), 7u) << pass;
    texts.erase(texts.begin() + 3);
    EXPECT_EQ(texts, (std::vector<std::string>{"Zoom", "Tile", "Palettes", "Sunset.rif",
                                               "Movie.frm", "Sketch"}));
    EXPECT_FALSE(pm::IsMenuItemEnabled(window, 4));  // the separator
    EXPECT_EQ(Checks(window), (std::vector<bool>{false, false, false, false, false, true, false}));
    EXPECT_TRUE(pm::IsMenuItemEnabled(window, 6));  // the frame stack, as any other

    pm::MenuRef clone = CloneMenu();
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(pm::GetMenuID(clone), kCloneId);
    EXPECT_TRUE(pm::IsMenuInserted(clone));
    ASSERT_EQ(pm::CountMenuItems(clone), 4);
    EXPECT_EQ(Texts(clone)[1], "Sunset");
    EXPECT_EQ(Texts(clone)[2], "Movie");
    EXPECT_EQ(Texts(clone)[3], "Sketch");
    EXPECT_EQ(Checks(clone), (std::vector<bool>{false, false, true, false}));
    EXPECT_TRUE(pm::IsMenuItemEnabled(clone, 2));
    EXPECT_FALSE(pm::IsMenuItemEnabled(clone, 3));
    for (int16_t item = 1; item <= 4; ++item)
      EXPECT_EQ(command_menu_item_name(find_command_menu(kCloneId), item), kSetCloneSourceCommand);
  }
}

TEST_F(WindowMenuTest, NoDocumentLeavesOnlyTheOwnItemsAndTheEarlierSubmenu) {
  Open("Sunset");
  rebuild_window_menu();
  ASSERT_EQ(pm::CountMenuItems(window), 5);
  pm::MenuRef built = CloneMenu();
  menu_dispatch_globals().open_edit_areas.clear();
  rebuild_window_menu();
  EXPECT_EQ(Texts(window), (std::vector<std::string>{"Zoom", "Tile", "Palettes"}));
  EXPECT_EQ(CloneMenu(), built);
  ASSERT_EQ(pm::CountMenuItems(built), 2);
  EXPECT_EQ(pm::GetMenuItemText(built, 2), "Sunset");
}

TEST_F(WindowMenuTest, SketchbookChangesNeitherMenu) {
  Open("Sunset");
  Quarn::Brushwerk::enable_feature_for_run("Sketchbook");
  pm::MenuRef earlier = CloneMenu();
  rebuild_window_menu();
  EXPECT_EQ(Texts(window), (std::vector<std::string>{"Zoom", "Tile", "Palettes"}));
  EXPECT_EQ(CloneMenu(), earlier);
  EXPECT_EQ(Texts(earlier), std::vector<std::string>{"Earlier"});
}

TEST_F(WindowMenuTest, ChoosingADocumentMakesItTheCloneSourceAndRecordsIt) {
  canvas* pattern = new canvas();
  documents.push_back(pattern);
  picture_globals().current_pattern = pattern;
  Open("Sunset.rif");
  canvas* beach = Open("Beach");
  // A document is open, so the menus stay enabled as each choice refreshes them.
  set_current_picture(beach);
  rebuild_window_menu();
  set_movie_clone_source(true);

  record_stream* s = Recording();
  handle_menu_selection(int32_t(kCloneId) << 16 | 3, 0);
  EXPECT_EQ(picture_globals().clone_source, beach);
  EXPECT_FALSE(movie_clone_source());
  EXPECT_EQ(Checks(CloneMenu()), (std::vector<bool>{false, false, true}));
  EXPECT_EQ(Finish(s),
            (std::vector<uint8_t>{0, 76, 0, 0, 0, 0, 0, 14, 5, 'B', 'e', 'a', 'c', 'h'}));

  // Item 1 is the current pattern; past the list nothing changes.
  handle_menu_selection(int32_t(kCloneId) << 16 | 1, 0);
  EXPECT_EQ(picture_globals().clone_source, pattern);
  EXPECT_EQ(Checks(CloneMenu()), (std::vector<bool>{true, false, false}));
  handle_menu_selection(int32_t(kCloneId) << 16 | 4, 0);
  EXPECT_EQ(picture_globals().clone_source, pattern);
  set_current_picture(nullptr);
}

TEST_F(WindowMenuTest, TheTextFormAndTheRecordAreExact) {
  const std::vector<uint8_t> sunset{0x00, 0x4C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10,
                                    0x06, 'S',  'u',  'n',  's',  'e',  't',  0x00};
  EXPECT_EQ(Parse("set_clone_source \"Sunset\"\r"), sunset);
  record_stream* r = open_memory_record_stream(sunset);
  std::string text;
  EXPECT_TRUE(export_script_as_text(r, &text, false));
  delete r;
  EXPECT_EQ(text, "set_clone_source \"Sunset\"\n");

  // The payload is even: a pad byte only after an odd name length byte + name.
  struct Case {
    size_t name_bytes;
    size_t total;
  };
  for (const Case c : {Case{255, 8 + 256}, Case{254, 8 + 256}, Case{300, 8 + 256}}) {
    record_stream* s = Recording();
    record_set_clone_source(std::string(c.name_bytes, 'n'));
    const std::vector<uint8_t> bytes = Finish(s);
    ASSERT_EQ(bytes.size(), c.total) << c.name_bytes;
    EXPECT_EQ(bytes[7], uint8_t(c.total)) << c.name_bytes;
    EXPECT_EQ(bytes[6], uint8_t(c.total >> 8)) << c.name_bytes;
    EXPECT_EQ(bytes[8], uint8_t(std::min<size_t>(c.name_bytes, 255))) << c.name_bytes;
    EXPECT_EQ(bytes.back(), c.name_bytes == 254 ? 0 : 'n') << c.name_bytes;
  }
}

TEST_F(WindowMenuTest, PlaybackTakesTheFirstDocumentOfTheNameAndRecordsNothing) {
  canvas* first = Open("Sunset");
  Open("Sunset");
  canvas* other = Open("Beach");
  picture_globals().clone_source = other;
  set_movie_clone_source(true);
  const std::vector<uint8_t> record = Parse("set_clone_source \"Sunset\"\r");
  record_stream* s = Recording();
  ASSERT_TRUE(Play(record));
  EXPECT_EQ(picture_globals().clone_source, first);
  EXPECT_FALSE(movie_clone_source());
  // A name no open document has changes nothing.
  ASSERT_TRUE(Play(Parse("set_clone_source \"Sunrise\"\r")));
  EXPECT_EQ(picture_globals().clone_source, first);
  EXPECT_TRUE(Finish(s).empty());
  // Too short for its own length byte: refused.
  EXPECT_FALSE(Play(std::vector<uint8_t>(record.begin(), record.begin() + 12)));
}

TEST_F(WindowMenuTest, AMovieKeepsItsCloneSourceInAMoviePlayback) {
  Open("Sunset");
  canvas* movie = Open("Movie");
  picture_globals().clone_source = movie;
  set_movie_clone_source(true);
  PlaybackState state;
  state.kind = PlaybackKind::kMovie;
  player_state().current_playback = &state;
  EXPECT_TRUE(Play(Parse("set_clone_source \"Sunset\"\r")));
  player_state().current_playback = nullptr;
  EXPECT_EQ(picture_globals().clone_source, movie);
  EXPECT_TRUE(movie_clone_source());
}

TEST_F(WindowMenuTest, ANameOutsideTheSystemEncodingIsRecordedWithAFallbackAndFoundAgain) {
  Open("Sunset");
  canvas* odd = Open("Mt \xE2\x86\x92 Fuji");  // an arrow, which Mac Roman lacks
  record_stream* s = Recording();
  clear_pending_update_flags(~0u);
  set_clone_source_document(odd);
  // Either way the new clone source is flagged for the next update.
  EXPECT_EQ(pending_update_flags(), kPendingUpdateCloneSource);
  const std::vector<uint8_t> record = Finish(s);
  EXPECT_EQ(std::string(record.begin() + 9, record.end()), "Mt ? Fuji");
  picture_globals().clone_source = nullptr;
  clear_pending_update_flags(~0u);
  ASSERT_TRUE(Play(record));
  EXPECT_EQ(picture_globals().clone_source, odd);
  EXPECT_EQ(pending_update_flags(), kPendingUpdateCloneSource);
  reset_pending_updates_for_tests();
}

}  // namespace window_menu_test

namespace window_menu_test {

// Updating the menus enables every item of the command menus; opening the
// submenu then runs each item's enabler, which keeps the frame stack's item
// disabled.
TEST_F(WindowMenuTest, OpeningTheSubmenuKeepsAFrameStackDisabled) {
  canvas* first = Open("Sunset");
  Open("Movie", true);
  rebuild_window_menu();
  set_current_picture(first);
  set_current_edit_area(areas[0].get());
  update_menus();
  pm::MenuRef clone = CloneMenu();
  for (int16_t item = 1; item <= 3; ++item) {
    CommandEnableRecord r{true, kCloneId, item, kSetCloneSourceCommand};
    ASSERT_TRUE(run_command_enabler(r));
  }
  EXPECT_TRUE(pm::IsMenuItemEnabled(clone, 1));
  EXPECT_TRUE(pm::IsMenuItemEnabled(clone, 2));
  EXPECT_FALSE(pm::IsMenuItemEnabled(clone, 3));
  set_current_edit_area(nullptr);
  set_current_picture(nullptr);
}

}  // namespace window_menu_test
