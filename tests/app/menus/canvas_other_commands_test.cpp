// The Canvas and MenuOther items: which entry points they run with which
// arguments, when they are enabled, and what they do to the documents.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/document/model/FrameStack.h"
#include "app/document/model/Picture.h"
#include "app/document/seam_fixture.h"
#include "app/document/selection/SelectionState.h"
#include "app/document/tree_fixture.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/ViewState.h"
#include "app/fileio/DocumentWindows.h"
#include "app/menus/CanvasColourSeams.h"
#include "app/menus/CanvasCommands.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/CommandRecords.h"
#include "app/menus/CommandTable.h"
#include "app/menus/EffectCommands.h"
#include "app/menus/OtherCommands.h"
#include "app/menus/SelectMenuCommands.h"
#include "app/menus/menus_wiring.h"
#include "app/scriptcore/RecordStream.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/window.h"

namespace canvas_other_commands_test {

using namespace Quarn::Brushwerk::Menus;
namespace pm = bw::platform;

constexpr int16_t kMenuId = 77;

// A script being recorded in memory, the document's fields written to it.
class Recording {
 public:
  Recording() {
    install_seam_member(&DocumentScriptServices::write_script_field, &WriteScriptField);
    stream_ = create_record_stream(StreamMedium::kMemory);
    stream_->flags |= kStreamRecording;
  }
  ~Recording() {
    close_record_stream(stream_);
    delete stream_;
    reset_record_streams_for_tests();
  }
  std::vector<uint8_t> bytes() {
    finish_record_stream(stream_);
    return record_stream_bytes(stream_);
  }

 private:
  record_stream* stream_ = nullptr;
};

class CanvasOtherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pm::reset_menu_manager_for_tests();
    reset_menus_for_tests();
    reset_picture_globals_for_tests();
    register_application_command_records();
    register_canvas_and_other_commands();
    menu_ = pm::NewMenu(kMenuId, "Canvas");
    pm::AppendMenuItemText(menu_, "Item");
    pm::InsertMenu(menu_, 0);
  }
  void TearDown() override {
    set_current_edit_area(nullptr);
    bw::views::document_windows_state().documents.clear();
    reset_menus_for_tests();
    reset_picture_globals_for_tests();
    pm::reset_menu_manager_for_tests();
  }
  // Binds the entry points to fakes that note their name and arguments.
  // `cancelled` name the ones whose user cancels them.
  void fake(std::initializer_list<const char*> names,
            std::initializer_list<std::string_view> cancelled = {}) {
    for (const char* name : names) {
      const bool cancels = std::find(cancelled.begin(), cancelled.end(), name) != cancelled.end();
      register_effect_entry_point(name, [this, name, cancels](const EffectArguments& a) {
        std::string line = name;
        for (double v : a.view()) line += " " + std::to_string(int(v));
        calls_.push_back(line);
        return cancels ? EntryOutcome::kCancelled : EntryOutcome::kDone;
      });
    }
  }
  static void run(const std::string& key, uint8_t valid = 1, int16_t modifiers = 0) {
    const CommandHandler* h = get_do_handler_for_key(key);
    ASSERT_NE(h, nullptr) << key;
    (*h)(CommandCall{key, kNoCommandId, nullptr, 0, modifiers, valid});
  }
  bool enabled(const std::string& key) {
    CommandEnableRecord r{true, kMenuId, 1, key};
    run_command_enabler(r);
    return pm::IsMenuItemEnabled(menu_, 1);
  }
  bool checked() const { return pm::IsMenuItemChecked(menu_, 1); }

  pm::MenuRef menu_ = nullptr;
  std::vector<std::string> calls_;
};

TEST_F(CanvasOtherTest, BothKeysOfATurnOrFlipRunOneOperation) {
  doctest::Document d;
  fake({"flip_canvas_horizontal", "flip_canvas_vertical", "record_rotate_180", "rotate_canvas_by",
        "run_rotate_canvas_dialog"});
  struct Case {
    const char* first;
    const char* second;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"MenuCanvas|180",
       "MenuCanvas|Rotate_180",
       {"flip_canvas_horizontal 1", "flip_canvas_vertical 1", "record_rotate_180"}},
      {"MenuCanvas|90_CW", "MenuCanvas|Rotate_90_Right", {"rotate_canvas_by 270 1"}},
      {"MenuCanvas|90_CCW", "MenuCanvas|Rotate_90_Left", {"rotate_canvas_by 90 1"}},
      {"MenuCanvas|Arbitrary", "MenuCanvas|Rotate_Arbitrary", {"run_rotate_canvas_dialog"}},
      {"MenuCanvas|Flip_Canvas_Horizontal",
       "MenuCanvas|Flip_Horizontal",
       {"flip_canvas_horizontal 0"}},
      {"MenuCanvas|Flip_Canvas_Vertical", "MenuCanvas|Flip_Vertical", {"flip_canvas_vertical 0"}},
  };
  for (const Case& c : cases) {
    for (const char* key : {c.first, c.second}) {
      calls_.clear();
      run(key);
      EXPECT_EQ(calls_, c.calls) << key;
      EXPECT_EQ(find_command_record(key)->command, kNoCommandId) << key;
      EXPECT_TRUE(enabled(key)) << key;
      calls_.clear();
      run(key, 0);
      EXPECT_TRUE(calls_.empty()) << key << " without the flag";
    }
  }
}

TEST_F(CanvasOtherTest, AHalfTurnWithoutItsFlipsRecordsNothing) {
  doctest::Document d;
  fake({"record_rotate_180", "flip_canvas_vertical"});
  run("MenuCanvas|Rotate_180");
  EXPECT_TRUE(calls_.empty());
  // A flip its user cancels ends the half turn there: nothing more turns
  // and nothing is recorded.
  for (const char* cancelled : {"flip_canvas_horizontal", "flip_canvas_vertical"}) {
    calls_.clear();
    fake({"flip_canvas_horizontal", "flip_canvas_vertical", "record_rotate_180"}, {cancelled});
    run("MenuCanvas|Rotate_180");
    EXPECT_EQ(calls_.back(), std::string(cancelled) + " 1");
    EXPECT_EQ(calls_.size(), cancelled == std::string_view("flip_canvas_horizontal") ? 1u : 2u);
  }
}

TEST_F(CanvasOtherTest, SizeAndTurnItemsFollowTheDocumentItsLayerAndItsFrameStack) {
  EXPECT_FALSE(enabled("MenuCanvas|Canvas_Size"));
  EXPECT_FALSE(enabled("MenuCanvas|180"));
  doctest::Document d;
  EXPECT_TRUE(enabled("MenuCanvas|Canvas_Size"));
  EXPECT_TRUE(enabled("MenuCanvas|Resize"));
  EXPECT_TRUE(enabled("MenuCanvas|Make_Mosaic"));
  layer* l = doctest::add_layer(d.doc, "a", true);
  d.doc->current_floater = l;
  EXPECT_FALSE(enabled("MenuCanvas|Canvas_Size"));
  EXPECT_FALSE(enabled("MenuCanvas|Make_Mosaic"));
  EXPECT_TRUE(enabled("MenuCanvas|Resize"));
  d.doc->current_floater = nullptr;
  FrameStack stack;
  d.doc->frame_stack = &stack;
  EXPECT_FALSE(enabled("MenuCanvas|Canvas_Size"));
  EXPECT_FALSE(enabled("MenuCanvas|Resize"));
  fake({"resize_image_command"});
  run("MenuCanvas|Resize");
  EXPECT_TRUE(calls_.empty());
  d.doc->frame_stack = nullptr;
  run("MenuCanvas|Resize", 0);
  EXPECT_TRUE(calls_.empty());
  run("MenuCanvas|Resize");
  EXPECT_EQ(calls_, std::vector<std::string>{"resize_image_command"});
}

TEST_F(CanvasOtherTest, SetPaperColorStoresTheCurrentColourAndRecordsItEveryTime) {
  doctest::Document d;
  Recording recording;
  d.doc->paper_colour = 0x00FFFFFF;
  run("MenuCanvas|Set_Paper_Color");  // no colour service: nothing changes
  EXPECT_EQ(d.doc->paper_colour, 0x00FFFFFFu);
  install_seam_member(&CanvasColourServices::current_colour, [](uint32_t* rgb) {
    *rgb = 0x00123456;
    return true;
  });
  run("MenuCanvas|Set_Paper_Color");
  run("MenuCanvas|Set_Paper_Color");
  EXPECT_EQ(d.doc->paper_colour, 0x00123456u);
  const std::vector<uint8_t> one = {0x01, 0x26, 0, 0, 0, 0, 0, 12, 0x00, 0x12, 0x34, 0x56};
  std::vector<uint8_t> two = one;
  two.insert(two.end(), one.begin(), one.end());
  EXPECT_EQ(recording.bytes(), two);
}

TEST_F(CanvasOtherTest, ProofingFollowsTheDocumentEvenUnderTheModalLock) {
  static bool proofing;
  proofing = false;
  bw::seams::install(CanvasProofingServices{[](const canvas*) { return proofing; },
                                            [](canvas*, bool on) { proofing = on; }});
  const std::string key = "MenuCanvas|CM_ColorProofingToggle";
  pm::CheckMenuItem(menu_, 1, true);
  EXPECT_FALSE(enabled(key));
  EXPECT_FALSE(checked());
  doctest::Document d;
  EXPECT_TRUE(enabled(key));
  EXPECT_FALSE(checked());
  run(key);
  EXPECT_TRUE(proofing);
  disable_menus(true);
  EXPECT_TRUE(enabled(key));
  EXPECT_TRUE(checked());
  EXPECT_FALSE(enabled("MenuCanvas|Tracing_Paper"));  // the others stay locked
  disable_menus(false);
  run(key);
  EXPECT_FALSE(proofing);
}

TEST_F(CanvasOtherTest, TracingPaperNeedsAUsableCloneSource) {
  doctest::Document d;
  EXPECT_FALSE(enabled("MenuCanvas|Tracing_Paper"));
  canvas source;
  picture_globals().clone_source = &source;
  set_tracing_paper_shown(false);
  EXPECT_TRUE(enabled("MenuCanvas|Tracing_Paper"));
  EXPECT_FALSE(checked());
  set_tracing_paper_shown(true);
  enabled("MenuCanvas|Tracing_Paper");
  EXPECT_TRUE(checked());
  set_tracing_paper_shown(false);
  // A clone-source layer counts as no clone source image: Select Source
  // Image runs.
  EXPECT_EQ(select_source_image_action(), 0);
  source.flags |= kFloaterCloneSource;
  EXPECT_EQ(select_source_image_action(), 1);
  picture_globals().clone_source = nullptr;
}

TEST_F(CanvasOtherTest, InsertScriptDelayRecordsTheDelayParameter) {
  doctest::Document d;
  Recording recording;
  run("MenuOther|Insert_Script_Delay");
  EXPECT_EQ(recording.bytes(), (std::vector<uint8_t>{0, 6, 0, 0x33, 0, 0, 0, 0x0A, 0, 5}));
}

TEST_F(CanvasOtherTest, ActualPixelsKeepsTheViewPointOfTheSavedPosition) {
  struct Case {
    int32_t scale, fx, fy, width, height;
    int32_t x, y;
  };
  const Case cases[] = {
      {0x20000, 150 << 16, 50 << 16, 200, 100, 200, 50},
      {0x10000, 150 << 16, 50 << 16, 200, 100, 150, 50},
      {0x8000, 0, 0, 201, 101, 50, 25},
  };
  for (const Case& c : cases) {
    const ViewPoint p = actual_pixels_view_point(c.scale, c.fx, c.fy, c.width, c.height);
    EXPECT_EQ(p.x, c.x) << c.scale;
    EXPECT_EQ(p.y, c.y) << c.scale;
  }
}

TEST_F(CanvasOtherTest, NextDocumentVisitsEveryDocumentAndPreviousGoesBack) {
  std::vector<canvas*> docs;
  std::vector<pm::WindowRef> windows;
  for (int i = 0; i < 3; ++i) {
    canvas* c = new canvas();
    c->is_document = 1;
    docs.push_back(c);
    windows.push_back(pm::NewWindow(pm::RegionRect{0, 0, 100, 100}, "w", true, 0, true, true, 0));
    bw::views::document_windows_state().documents.push_back({c, windows.back(), false});
  }
  set_current_picture(docs[0]);
  run("MenuOther|Next_Document");
  EXPECT_EQ(get_current_picture(), docs[1]);
  run("MenuOther|Next_Document");
  EXPECT_EQ(get_current_picture(), docs[2]);
  run("MenuOther|Next_Document");
  EXPECT_EQ(get_current_picture(), docs[0]);
  run("MenuOther|Previous_Document");
  EXPECT_EQ(get_current_picture(), docs[2]);
  run("MenuOther|Previous_Document", 0);
  EXPECT_EQ(get_current_picture(), docs[2]);
  bw::views::document_windows_state().documents.clear();
  bw::views::document_windows_state().documents.push_back({docs[2], windows[2], false});
  run("MenuOther|Next_Document");
  EXPECT_EQ(get_current_picture(), docs[2]);
  bw::views::document_windows_state().documents.clear();
  set_current_picture(nullptr);
  for (canvas* c : docs) release_picture(c);
  for (pm::WindowRef w : windows) pm::DisposeWindow(w);
}

TEST_F(CanvasOtherTest, CloseAllWindowsStopsAtTheFirstCloseTheUserCancels) {
  std::vector<canvas*> docs;
  for (int i = 0; i < 3; ++i) {
    canvas* c = new canvas();
    c->is_document = 1;
    c->file_name.AssignUTF8("doc");
    docs.push_back(c);
    pm::WindowRef w = pm::NewWindow(pm::RegionRect{0, 0, 100, 100}, "w", true, 0, true, true, 0);
    bw::views::document_windows_state().documents.push_back({c, w, false});
  }
  // The second asks to save, and nobody answers: the close is cancelled.
  docs[1]->change_marker.changed = 1;
  set_current_picture(docs[0]);
  run("MenuOther|Close_All_Windows", 0);
  EXPECT_EQ(bw::views::open_document_count(), 3);
  run("MenuOther|Close_All_Windows");
  EXPECT_EQ(bw::views::open_document_count(), 2);
  EXPECT_EQ(get_current_picture(), docs[1]);
  docs[1]->change_marker.changed = 0;
  run("MenuOther|Close_All_Windows");
  EXPECT_EQ(bw::views::open_document_count(), 0);
  EXPECT_EQ(get_current_picture(), nullptr);
}

TEST_F(CanvasOtherTest, TheEnclosingGroupBecomesCurrentAndTheCanvasMeansNone) {
  doctest::Document d;
  cruiser_group* g = doctest::add_group(d.doc, "g", true);
  layer* inner = doctest::add_layer(g, "inner", true);
  d.doc->current_floater = inner;
  run("MenuOther|Tightest_Enclosing_Group");
  EXPECT_EQ(d.doc->current_floater, g);
  EXPECT_EQ(inner->selected, 0);
  run("MenuOther|Tightest_Enclosing_Group");
  EXPECT_EQ(d.doc->current_floater, nullptr);
}

TEST_F(CanvasOtherTest, EntryPointsOfOwnersAboveTheMenusAreListed) {
  // Until their owners bind them these say "not available" when chosen.
  std::vector<std::string> names;
  for (auto list :
       {canvas_entry_point_names(), other_entry_point_names(), selection_entry_point_names()})
    for (const char* n : list) names.push_back(n);
  EXPECT_EQ(names.size(), 26u);
  doctest::Document d;
  EXPECT_TRUE(enabled("MenuCanvas|CM_AssignProfile"));
  run("MenuCanvas|CM_AssignProfile");  // logs, changes nothing
  run("MenuSelect|Auto_Select");
}

}  // namespace canvas_other_commands_test
