// Cloning the current document: the clone's name, its pixels through the
// copy block, the script records, Quick Clone's options and the failures.
#include "app/fileio/CloneCommands.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "BrushEngine/host/BrushVariant.h"
#include "app/brushes/CurrentBrush.h"
#include "app/databinding/PendingUpdates.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/seams/ColourSeams.h"
#include "app/document/view/ViewState.h"
#include "app/fileio/DocumentSaveFormat.h"
#include "app/fileio/DocumentWindows.h"
#include "app/scriptcore/RecordStream.h"
#include "app/tools/Tool.h"
#include "app/tools/ToolManager.h"
#include "app/tools/tools_wiring.h"
#include "platform/os/seams.h"
#include "rip/PicDB.h"
#include "support/app_alerts.h"

namespace clone_commands_test {
namespace {

namespace fio = bw::fileio;
namespace bv = bw::views;

uint32_t pattern(int32_t y, int32_t x) {
  // Top byte 0: the clone must set it.
  return uint32_t(y * 131 + x * 7) & 0x00FFFFFFu;
}

class CloneCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fio::reset_clone_commands_for_tests();
    register_tools_area_tools();
    // Wider and taller than one copy block.
    source_ = bv::create_document(Size(250, 300), 0x00FFFFFFu, 0, "Study");
    ASSERT_NE(source_, nullptr);
    source_->file_name = TVXStringUTF8("Study.rif");
    TilePicture* plane = source_->colour_plane.GetPicture();
    std::vector<uint32_t> row(250);
    for (int32_t y = 0; y < 300; ++y) {
      for (int32_t x = 0; x < 250; ++x) row[size_t(x)] = pattern(y, x);
      ASSERT_TRUE(WritePictureRow(plane, y, 0, 250, row.data()));
    }
    recording_ = create_record_stream(StreamMedium::kMemory);
    ASSERT_NE(recording_, nullptr);
    recording_->flags |= kStreamRecording;
  }
  void TearDown() override {
    if (recording_ != nullptr) close_record_stream(recording_);
    delete recording_;
    bv::reset_document_windows_for_tests();
    picture_globals().clone_source = nullptr;
    set_tracing_paper_shown(false);
    fio::reset_clone_commands_for_tests();
  }
  static NewDocumentSettings Size(int16_t width, int16_t height) {
    NewDocumentSettings s;
    s.width = width;
    s.height = height;
    s.resolution = 150.0;
    return s;
  }
  std::vector<uint8_t> Recorded() {
    finish_record_stream(recording_);
    return record_stream_bytes(recording_);
  }
  canvas* source_ = nullptr;
  record_stream* recording_ = nullptr;
};

TEST(CloneNames, LongNamesKeepTheirEnds) {
  const std::string forty = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";
  ASSERT_EQ(forty.size(), 40u);
  const std::string shortened = fio::shorten_clone_name(forty);
  EXPECT_EQ(shortened.size(), 31u);
  EXPECT_EQ(shortened, forty.substr(0, 14) + "..." + forty.substr(40 - 14));
  const std::string thirty_one(31, 'x');
  EXPECT_EQ(fio::shorten_clone_name(thirty_one), thirty_one);
  EXPECT_EQ(fio::clone_name("Sky"), "Clone of Sky");
  EXPECT_EQ(fio::clone_name(std::string(40, 'n')).size(), 31u);
}

TEST(CloneNames, TheCopyBlockHalvesUntilItFits) {
  EXPECT_EQ(fio::copy_block_side([](size_t) { return true; }), 240);
  EXPECT_EQ(fio::copy_block_side([](size_t bytes) { return bytes <= 60 * 60 * 4; }), 60);
  EXPECT_EQ(fio::copy_block_side([](size_t bytes) { return bytes <= 4; }), 1);
  EXPECT_EQ(fio::copy_block_side([](size_t) { return false; }), 0);
}

TEST_F(CloneCommandsTest, AClonesPixelsAreTheSourceCompositeMadeOpaque) {
  // A small block makes the copy cross many block edges.
  fio::clone_state().allocate = [](size_t bytes) -> void* {
    static std::vector<uint8_t> block;
    if (bytes > 64 * 64 * 4) return nullptr;
    block.assign(bytes, 0);
    return block.data();
  };
  canvas* clone = fio::make_clone().value();
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(get_current_picture(), clone);
  EXPECT_EQ(picture_globals().clone_source, source_);
  EXPECT_EQ(std::string(clone->file_name.UTF8CString()), "Clone of Study.rif");
  ASSERT_EQ(clone->width, 250);
  ASSERT_EQ(clone->height, 300);
  EXPECT_FLOAT_EQ(clone->resolution, source_->resolution);
  std::vector<uint32_t> row(250);
  int wrong = 0;
  for (int32_t y = 0; y < 300; ++y) {
    ASSERT_TRUE(ReadPictureRow(clone->colour_plane.GetPicture(), y, 0, 250, row.data()));
    for (int32_t x = 0; x < 250; ++x)
      if (row[size_t(x)] != (pattern(y, x) | 0xFF000000u) && ++wrong < 5)
        ADD_FAILURE() << "at " << x << "," << y << ": " << std::hex << row[size_t(x)];
  }
  EXPECT_EQ(wrong, 0);
  // "clone": the header alone.
  EXPECT_EQ(Recorded(), (std::vector<uint8_t>{0, 58, 0, 0, 0, 0, 0, 8}));
}

TEST_F(CloneCommandsTest, QuickCloneSwitchingBrushesLeavesTheCloneColourAndRecordsItsOptions) {
  set_tracing_paper_shown(true);
  current_brush_variant().clone_sample = 0;
  canvas* clone = fio::quick_clone({false, true, true, true}).value();
  ASSERT_NE(clone, nullptr);
  EXPECT_TRUE(tracing_paper_shown());  // was off after the clone source was set, on again
  EXPECT_EQ(Quarn::Brushwerk::Tools::GetToolManager().GetCurrentTool()->tool_id, fio::kClonerTool);
  EXPECT_EQ(current_brush_variant().clone_sample, 0);
  EXPECT_EQ(Recorded(), (std::vector<uint8_t>{1, 80, 0, 0, 0, 0, 0, 16, 0, 0, 0, 1, 0, 1, 0, 1}));
}

// The clone answers why it failed, and the command that began it shows
// that once; nothing is shown from inside.
TEST_F(CloneCommandsTest, ACloneThatCannotBeMadeOpensNoWindowAndAnswersWhy) {
  bwtest::AppAlerts alerts;
  fio::clone_state().allocate = [](size_t) -> void* { return nullptr; };
  const int before = bv::open_document_count();
  const Result<canvas*> no_memory = fio::make_clone();
  ASSERT_FALSE(no_memory.ok());
  EXPECT_EQ(no_memory.status().message, fio::kAlertCloneNoMemory);
  EXPECT_TRUE(alerts.messages.empty());
  EXPECT_EQ(bv::open_document_count(), before);
  EXPECT_EQ(get_current_picture(), source_);
  EXPECT_TRUE(Recorded().empty());

  // A document of no size cannot be made: alert 73, and only the clone
  // source has changed.
  alerts.messages.clear();
  canvas nothing;
  set_current_picture(&nothing);
  const Result<canvas*> no_document = fio::quick_clone({true, false, false, false});
  ASSERT_FALSE(no_document.ok());
  EXPECT_EQ(no_document.status().message, fio::kAlertCloneNoDocument);
  EXPECT_TRUE(alerts.messages.empty());
  EXPECT_EQ(picture_globals().clone_source, &nothing);
  EXPECT_EQ(bv::open_document_count(), before);
  picture_globals().clone_source = nullptr;
  set_current_picture(source_);
}

TEST_F(CloneCommandsTest, QuickCloneWithClearImageKeepsThePaper) {
  canvas* clone = fio::quick_clone({true, false, false, false}).value();
  ASSERT_NE(clone, nullptr);
  bool ok = false;
  ASSERT_NE(source_->paper_colour & 0x00FFFFFFu, pattern(5, 5));
  EXPECT_EQ(GetPicturePixel(clone->colour_plane.GetPicture(), 5, 5, &ok) & 0x00FFFFFFu,
            source_->paper_colour & 0x00FFFFFFu);
  EXPECT_TRUE(ok);
  EXPECT_FALSE(tracing_paper_shown());
  EXPECT_EQ(Recorded(), (std::vector<uint8_t>{1, 80, 0, 0, 0, 0, 0, 16, 0, 1, 0, 0, 0, 0, 0, 0}));
}

namespace clone_colour_fakes {
// Colour-management objects stand for themselves here: the test only
// follows which one each document holds.
char made_tag = 0, source_tag = 0, copy_tag = 0;
std::vector<const void*> released;
ColourManagement* tag(char& c) {
  return reinterpret_cast<ColourManagement*>(&c);
}
}  // namespace clone_colour_fakes

TEST_F(CloneCommandsTest, ACloneTakesTheSourcesFormatAndColourManagementAndFlagsTheNewSource) {
  namespace fakes = clone_colour_fakes;
  bwtest::AppAlerts alerts;
  DocumentColourManagementServices colour;
  colour.new_colour_management = [](canvas*) { return fakes::tag(fakes::made_tag); };
  colour.release_colour_management = [](ColourManagement* cm) { fakes::released.push_back(cm); };
  colour.copy_colour_management = [](const ColourManagement* cm) {
    return cm == fakes::tag(fakes::source_tag) ? fakes::tag(fakes::copy_tag) : nullptr;
  };
  bw::seams::install(colour);
  source_->colour_management = fakes::tag(fakes::source_tag);
  fio::show_document_save_format(source_, 7);
  clear_pending_update_flags(~0u);

  canvas* clone = fio::make_clone().value();
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->colour_management, fakes::tag(fakes::copy_tag));
  EXPECT_EQ(fakes::released, std::vector<const void*>{fakes::tag(fakes::made_tag)});
  EXPECT_EQ(fio::document_save_format(clone).formatIndex, 7);
  EXPECT_EQ(pending_update_flags() & kPendingUpdateCloneSource, kPendingUpdateCloneSource);

  // Opening a destination points the source again and raises the bit too.
  clear_pending_update_flags(~0u);
  set_current_picture(source_);
  EXPECT_FALSE(fio::open_clone_destination("/nonexistent/none.rif", false));
  EXPECT_EQ(pending_update_flags() & kPendingUpdateCloneSource, kPendingUpdateCloneSource);

  // Without a copy the clone keeps the object it was made with.
  colour.copy_colour_management = nullptr;
  bw::seams::install(colour);
  canvas* second = fio::quick_clone({true, false, false, false}).value();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->colour_management, fakes::tag(fakes::made_tag));

  clone->colour_management = nullptr;
  second->colour_management = nullptr;
  source_->colour_management = nullptr;
  bw::seams::install(DocumentColourManagementServices{});
  fio::reset_document_save_formats_for_tests();
  reset_pending_updates_for_tests();
}

}  // namespace
}  // namespace clone_commands_test
