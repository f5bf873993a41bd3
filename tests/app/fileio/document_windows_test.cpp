// The document windows the File commands work with: File New's document and
// its window, the front-to-back order that decides the current document,
// closing and the keyed questions of runs without a user.
#include "app/fileio/DocumentWindows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/document/model/CanvasBinding.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/seams/ToolSeams.h"
#include "app/fileio/DocumentFiles.h"
#include "app/fileio/NativeDocument.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scripts/DocumentFileScripts.h"
#include "app/services/InterfaceState.h"
#include "app/tools/ToolManager.h"
#include "platform/os/endian.h"
#include "platform/os/seams.h"
#include "platform/os/system.h"
#include "platform/toolbox/modal_dialog.h"
#include "platform/toolbox/window.h"
#include "support/app_alerts.h"

namespace bv = bw::views;

namespace document_windows_test {
namespace {

class DocumentWindowsTest : public ::testing::Test {
 protected:
  void TearDown() override { bv::reset_document_windows_for_tests(); }
  static NewDocumentSettings Size(int16_t width, int16_t height) {
    NewDocumentSettings s;
    s.width = width;
    s.height = height;
    s.resolution = 150.0;
    return s;
  }
};

TEST_F(DocumentWindowsTest, NewDocumentsOpenInFrontAndBecomeCurrent) {
  canvas* a = bv::create_document(Size(120, 80), 0xFFFFFFFFu, 0, "First");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->width, 120);
  EXPECT_EQ(a->height, 80);
  EXPECT_FLOAT_EQ(a->resolution, 150.0f);
  EXPECT_TRUE(bw::fileio::document_file_state(a).new_document);
  canvas* b = bv::create_document(Size(64, 64), 0xFFFFFFFFu, 0, "");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(bv::open_document_count(), 2);
  EXPECT_EQ(get_current_picture(), b);
  EXPECT_EQ(bv::document_at(0), b);
  EXPECT_EQ(bw::platform::FrontWindow()->refcon, reinterpret_cast<uintptr_t>(b));

  bv::make_current(a);
  EXPECT_EQ(get_current_picture(), a);
  EXPECT_EQ(bv::document_at(0), a);
  EXPECT_EQ(bv::document_at(1), b);
  EXPECT_EQ(bv::document_at(2), nullptr);

  // An unchanged document closes without a question; the next one in line
  // becomes current.
  EXPECT_TRUE(bv::close_document(a, true));
  EXPECT_EQ(bv::open_document_count(), 1);
  EXPECT_EQ(get_current_picture(), b);
  EXPECT_TRUE(bv::close_all_documents());
  EXPECT_EQ(get_current_picture(), nullptr);
  EXPECT_TRUE(bw::platform::WindowOrder().empty());
}

TEST_F(DocumentWindowsTest, ClosingIsRecordedWithTheNameOfADocumentNotCurrent) {
  canvas* a = bv::create_document(Size(40, 30), 0xFFFFFFFFu, 0, "First");
  canvas* b = bv::create_document(Size(40, 30), 0xFFFFFFFFu, 0, "Second");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  set_picture_name(a, TVXStringUTF8("First"));
  set_picture_name(b, TVXStringUTF8("Second"));
  record_stream* s = create_record_stream(StreamMedium::kMemory);
  s->flags |= kStreamRecording;
  EXPECT_TRUE(bv::close_document(a, true));  // b is current
  EXPECT_TRUE(bv::close_document(b, true));
  finish_record_stream(s);
  const std::vector<uint8_t> bytes = record_stream_bytes(s);
  close_record_stream(s);
  delete s;
  std::vector<int16_t> types;
  for (size_t at = 0; at + 8 <= bytes.size(); at += bw::platform::LoadBE32(bytes.data() + at + 4))
    types.push_back(int16_t(bw::platform::LoadBE16(bytes.data() + at)));
  EXPECT_EQ(types,
            (std::vector<int16_t>{kRecordChangeFile, kRecordCloseDocument, kRecordCloseDocument}));
  // The name, length-prefixed.
  ASSERT_GT(bytes.size(), 14u);
  EXPECT_EQ(std::string(bytes.begin() + 9, bytes.begin() + 14), "First");
}

// The command that asked for the document says why there is none: the
// maker shows nothing itself.
TEST_F(DocumentWindowsTest, ABadSizeMakesNoDocumentAndAnswersWhy) {
  bwtest::AppAlerts alerts;
  EXPECT_EQ(bv::create_document(Size(0, 80), 0xFFFFFFFFu, 0, "None"), nullptr);
  const Result<canvas*> made = bv::new_document_with_window(Size(80, 0), 0xFFFFFFFFu, 0, "None");
  ASSERT_FALSE(made.ok());
  EXPECT_EQ(made.status().message, bw::fileio::kAlertNativeNoDocument);
  EXPECT_TRUE(alerts.messages.empty());
  EXPECT_EQ(bv::open_document_count(), 0);
  EXPECT_TRUE(bw::platform::WindowOrder().empty());
}

TEST_F(DocumentWindowsTest, WithoutAUserAChangedDocumentClosesUnsaved) {
  set_silent_mode(true);
  canvas* c = bv::create_document(Size(32, 32), 0xFFFFFFFFu, 0, "Sketch");
  ASSERT_NE(c, nullptr);
  c->change_marker.changed = 1;
  // Nobody asked for the changes to be saved: the question answers "don't
  // save", so no file is written and the document closes.
  EXPECT_EQ(bv::confirm_save_box("Sketch"), bv::kConfirmSaveNo);
  EXPECT_TRUE(bv::close_all_documents());
  EXPECT_EQ(bv::open_document_count(), 0);
  set_silent_mode(false);
}

TEST_F(DocumentWindowsTest, BoundsTextPlacesTheWindow) {
  canvas* d = bv::create_document(Size(40, 30), 0xFFFFFFFFu, 0, "Other");
  ASSERT_NE(d, nullptr);
  const bw::platform::RegionRect staggered = bw::platform::FrontWindow()->bounds;
  EXPECT_EQ(staggered.left, bv::kFirstWindowLeft);
  EXPECT_EQ(staggered.right - staggered.left, 40);
  // A document has one window: opening it again brings it forward.
  EXPECT_TRUE(bv::open_document_window(d, "10 20 300 200"));
  EXPECT_EQ(bv::open_document_count(), 1);
  // A read document opens at its stored bounds; unusable text leaves the
  // placement to the window code.
  // placement to the window code, and so does a rectangle under 50 pixels
  // on a side.
  const struct {
    const char* text;
    bool kept;
  } cases[] = {{"10 20 300 200", true}, {"10 20 5 5", false},    {"left", false},
               {"10 20 59 320", false}, {"10 20 310 69", false}, {"10 20 60 70", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    canvas* read = NewPicture(30, 40, nullptr, 0xFFFFFFFFu, false);
    ASSERT_NE(read, nullptr);
    ASSERT_TRUE(bv::open_document_window(read, c.text));
    const bw::platform::RegionRect b = bw::platform::FrontWindow()->bounds;
    if (c.kept) {
      int left = 0, top = 0, right = 0, bottom = 0;
      ASSERT_EQ(std::sscanf(c.text, "%d %d %d %d", &left, &top, &right, &bottom), 4);
      EXPECT_EQ(b.left, left);
      EXPECT_EQ(b.top, top);
      EXPECT_EQ(b.right, right);
      EXPECT_EQ(b.bottom, bottom);
    } else {
      EXPECT_EQ(b.right - b.left, 40);
      EXPECT_EQ(b.bottom - b.top, 30);
    }
    EXPECT_TRUE(bv::close_document(read, false));
  }
}

// The record types of a recording made while `run` runs.
template <typename Run>
std::vector<int16_t> recorded_types(Run run, std::vector<uint8_t>* bytes_out = nullptr) {
  record_stream* s = create_record_stream(StreamMedium::kMemory);
  s->flags |= kStreamRecording;
  run();
  finish_record_stream(s);
  const std::vector<uint8_t> bytes = record_stream_bytes(s);
  close_record_stream(s);
  delete s;
  std::vector<int16_t> types;
  for (size_t at = 0; at + 8 <= bytes.size(); at += bw::platform::LoadBE32(bytes.data() + at + 4))
    types.push_back(int16_t(bw::platform::LoadBE16(bytes.data() + at)));
  if (bytes_out != nullptr) *bytes_out = bytes;
  return types;
}

int tool_token = 0;
bool tool_refuses = false;
int suspend_asks = 0;

TEST_F(DocumentWindowsTest, SwitchingIsRecordedAndAToolThatRefusesKeepsTheOldDocument) {
  canvas* a = bv::create_document(Size(40, 30), 0xFFFFFFFFu, 0, "First");
  canvas* b = bv::create_document(Size(40, 30), 0xFFFFFFFFu, 0, "Second");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  set_picture_name(a, TVXStringUTF8("First"));

  // Current again: no record, the order stays.
  EXPECT_TRUE(recorded_types([&] { EXPECT_TRUE(bv::set_current_document(b)); }).empty());
  EXPECT_EQ(bv::document_at(0), b);

  std::vector<uint8_t> bytes;
  EXPECT_EQ(recorded_types([&] { EXPECT_TRUE(bv::set_current_document(a)); }, &bytes),
            (std::vector<int16_t>{kRecordChangeFile}));
  ASSERT_GE(bytes.size(), 14u);
  EXPECT_EQ(std::string(bytes.begin() + 9, bytes.begin() + 14), "First");
  EXPECT_EQ(get_current_picture(), a);
  EXPECT_EQ(bw::platform::FrontWindow()->refcon, reinterpret_cast<uintptr_t>(a));

  DocumentToolServices tools;
  tools.current_tool = [] { return static_cast<void*>(&tool_token); };
  tools.concerns_command = [](void*, int32_t) { return true; };
  tools.suspend = [](void*) {
    ++suspend_asks;
    return !tool_refuses;
  };
  bw::seams::install(tools);
  tool_refuses = true;
  suspend_asks = 0;
  EXPECT_TRUE(recorded_types([&] { EXPECT_FALSE(bv::set_current_document(b)); }).empty());
  EXPECT_EQ(suspend_asks, 1);
  EXPECT_EQ(get_current_picture(), a);
  EXPECT_EQ(bv::document_at(0), a);
  EXPECT_EQ(tool_suspend_depth(), 0);
  tool_refuses = false;
  bv::make_current(b);
  EXPECT_EQ(get_current_picture(), b);
  EXPECT_EQ(suspend_asks, 2);
  bw::seams::install(DocumentToolServices{});
}

TEST_F(DocumentWindowsTest, QuestionsWithoutAUserKeepWhatExists) {
  set_silent_mode(true);
  EXPECT_EQ(bv::ask_by_key("Str#|1_336", 2), 1);
  EXPECT_EQ(bv::ask_by_key("Message Boxes|Revert To Saved", 3), 3);
  set_silent_mode(false);
}

std::string name_of(const canvas* c) {
  const char* s = c->file_name.UTF8CString();
  return s != nullptr ? s : "";
}

TEST_F(DocumentWindowsTest, UnnamedDocumentsTakeTheRunningNumber) {
  canvas* a = bv::new_document_with_window(Size(40, 30), 0xFFFFFFFFu, 0, "").value();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(name_of(a), "Untitled-1");
  // Closing does not give the number back.
  EXPECT_TRUE(bv::close_document(a, false));
  canvas* b = bv::new_document_with_window(Size(40, 30), 0xFFFFFFFFu, 0, "").value();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(name_of(b), "Untitled-2");
  canvas* named = bv::new_document_with_window(Size(40, 30), 0xFFFFFFFFu, 0, "Study").value();
  ASSERT_NE(named, nullptr);
  EXPECT_EQ(name_of(named), "Study");
  EXPECT_EQ(bv::default_document_name(), "Untitled-3");
}

TEST_F(DocumentWindowsTest, DefaultWindowRectangles) {
  const bw::platform::RegionRect area{0, 0, 1024, 768};
  const bw::platform::RegionRect small{10, 20, 160, 140};
  const struct {
    int16_t width, height;
    bool brush_creator, legacy;
    bw::platform::RegionRect area, want;
  } cases[] = {
      // The first size step that fits (1/4): each side × step + 15.
      {4000, 3000, false, true, area, {0, 0, 1015, 765}},
      // Never under 100 on a side.
      {40, 30, false, true, area, {0, 0, 100, 100}},
      {900, 600, false, true, area, {0, 0, 915, 615}},
      {900, 600, false, true, small, {10, 20, 137, 120}},  // step 1/8
      // Too large for the smallest step: the whole area.
      {4000, 3000, false, true, small, small},
      // The framework style is fitted to its display later.
      {40, 30, false, false, area, area},
      // The picture, the scroll bars and the panels round it.
      {200, 100, true, false, small, {10, 20, 10 + 200 + 15 + 380 + 9, 20 + 100 + 15 + 34 + 34}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " bc " << c.brush_creator
                                    << " legacy " << c.legacy);
    canvas* d = NewPicture(c.height, c.width, nullptr, 0xFFFFFFFFu, false);
    ASSERT_NE(d, nullptr);
    const bw::platform::RegionRect r =
        bv::default_document_window_rect(d, c.brush_creator, c.area, c.legacy);
    EXPECT_EQ(r.left, c.want.left);
    EXPECT_EQ(r.top, c.want.top);
    EXPECT_EQ(r.right, c.want.right);
    EXPECT_EQ(r.bottom, c.want.bottom);
    release_picture(d);
  }
}

TEST_F(DocumentWindowsTest, LegacyWindowsAreSizedByTheSizeSteps) {
  bw::platform::SetUserDefaultBool("LegacyDocumentWindow", true);
  canvas* d = bv::new_document_with_window(Size(40, 30), 0xFFFFFFFFu, 0, "Legacy").value();
  bw::platform::SetUserDefaultBool("LegacyDocumentWindow", false);
  ASSERT_NE(d, nullptr);
  const bw::platform::RegionRect b = bw::platform::FrontWindow()->bounds;
  EXPECT_EQ(b.right - b.left, 100);
  EXPECT_EQ(b.bottom - b.top, 100);
}

TEST_F(DocumentWindowsTest, TheBrushCreatorDocumentIsNeitherShownNorListed) {
  canvas* doc = bv::new_document_with_window(Size(40, 30), 0xFFFFFFFFu, 0, "Doc").value();
  ASSERT_NE(doc, nullptr);
  canvas* bc = bv::new_document_with_window(Size(200, 100), 0xFFFFFFFFu, 1, "ignored").value();
  ASSERT_NE(bc, nullptr);
  EXPECT_NE(name_of(bc), "ignored");
  EXPECT_EQ(get_current_picture(), bc);
  EXPECT_EQ(bv::open_document_count(), 1);
  EXPECT_EQ(bv::document_at(0), doc);
  bw::platform::WindowRef window = nullptr;
  for (const bv::OpenDocumentWindow& e : bv::document_windows_state().documents)
    if (e.document == bc) window = e.window;
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(window->visible);
  EXPECT_EQ(window->bounds.right - window->bounds.left, 200 + 15 + 380 + 9);
  EXPECT_EQ(window->bounds.bottom - window->bounds.top, 100 + 15 + 34 + 34);
  // Closing everything closes it too.
  EXPECT_TRUE(bv::close_all_documents(false));
  EXPECT_TRUE(bv::document_windows_state().documents.empty());
}

std::vector<std::string> answers;  // the captions to press, in turn
int questions = 0;

int16_t press_caption(bw::platform::Alert& alert) {
  ++questions;
  const std::string want = answers.empty() ? "Cancel" : answers.front();
  if (!answers.empty()) answers.erase(answers.begin());
  for (const bw::platform::AlertItem& item : alert.items)
    if (item.type == bw::platform::kAlertButtonItem && item.text == want) return item.number;
  return 0;
}

TEST_F(DocumentWindowsTest, ClosingAllStopsAtTheFirstCancel) {
  canvas* docs[3] = {};
  for (int i = 0; i < 3; ++i) {
    docs[i] = bv::new_document_with_window(Size(32, 32), 0xFFFFFFFFu, 0, "Changed").value();
    ASSERT_NE(docs[i], nullptr);
    docs[i]->change_marker.changed = 1;
  }
  bw::platform::SetAlertRunner(&press_caption);
  answers = {"No", "Cancel"};
  questions = 0;
  EXPECT_FALSE(bv::close_all_documents(true));
  EXPECT_EQ(questions, 2);
  EXPECT_EQ(bv::open_document_count(), 2);
  EXPECT_EQ(bv::document_at(0), docs[1]);
  // Without asking, changed documents close all the same.
  questions = 0;
  EXPECT_TRUE(bv::close_all_documents(false));
  EXPECT_EQ(questions, 0);
  EXPECT_EQ(bv::open_document_count(), 0);
  bw::platform::SetAlertRunner(nullptr);
}

int16_t chosen_tool = 0;

TEST_F(DocumentWindowsTest, SwitchingWithTheCropOrWandDropsTheNewDocumentsSelection) {
  canvas* a = bv::new_document_with_window(Size(40, 30), 0xFFFFFFFFu, 0, "First").value();
  canvas* b = bv::new_document_with_window(Size(40, 30), 0xFFFFFFFFu, 0, "Second").value();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  DocumentToolServices tools;
  tools.current_tool = [] { return static_cast<void*>(&tool_token); };
  tools.tool_id = [](void*) { return chosen_tool; };
  bw::seams::install(tools);
  namespace t = Quarn::Brushwerk::Tools;
  const struct {
    int16_t tool;
    bool dropped;
  } cases[] = {{t::kCropTool, true}, {t::kMagicWandTool, true}, {t::kBrushTool, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tool);
    chosen_tool = c.tool;
    canvas* other = get_current_picture() == a ? b : a;
    other->selection_active = 1;
    other->rect_selection = 1;
    ASSERT_TRUE(bv::set_current_document(other));
    EXPECT_EQ(other->selection_active == 0, c.dropped);
  }
  bw::seams::install(DocumentToolServices{});
}

}  // namespace
}  // namespace document_windows_test
