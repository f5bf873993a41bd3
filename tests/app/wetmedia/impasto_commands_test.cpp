// The impasto commands: their text forms and records, playing them on a
// document, and clearing the depth under undo.
#include "app/wetmedia/ImpastoCommands.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "app/document/seam_fixture.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/seams/ViewSeams.h"
#include "app/document/undo_fixture.h"
#include "app/wetmedia/ImpastoMap.h"
#include "platform/endian.h"

using namespace undotest;

namespace {

// Feeds the lines after the first.
std::function<bool(std::string*)> Lines(std::deque<std::string>* rest) {
  return [rest](std::string* out) {
    if (rest->empty()) return false;
    *out = rest->front();
    rest->pop_front();
    return true;
  };
}

ImpastoScriptError Parse(const std::string& text, std::vector<uint8_t>* record) {
  std::deque<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  const std::string first = lines.front();
  lines.pop_front();
  return parse_impasto_script_line(first, Lines(&lines), record);
}

const char* const kOneLight =
    "impasto_lighting amount 150 picture 10 shine 40 refl 5 exposure  1.250 nlights 1\n"
    "light brightness  0.800 conc 4 dir_x  0.500 dir_y -0.500 dir_z  0.700 red  1.000 "
    "green  0.500 blue  0.250\n"
    "end_impasto_lighting\n";

TEST(ImpastoScripts, TextFormsRoundTrip) {
  for (const char* text : {"clear_impasto\n", "impasto_toggle visible 1\n", kOneLight}) {
    SCOPED_TRACE(text);
    std::vector<uint8_t> record;
    ASSERT_EQ(Parse(text, &record), ImpastoScriptError::kNone);
    std::string printed;
    ASSERT_TRUE(print_impasto_script_record(record.data(), record.size(), &printed));
    EXPECT_EQ(printed, text);
  }
  std::vector<uint8_t> record;
  ASSERT_EQ(Parse(kOneLight, &record), ImpastoScriptError::kNone);
  EXPECT_EQ(record.size(), 22u + 30u);
}

TEST(ImpastoScripts, ValuesAreClampedAndBadLinesRefused) {
  struct Case {
    const char* text;
    ImpastoScriptError error;
    const char* printed;  // first printed line when read
  };
  const Case cases[] = {
      {"impasto_toggle visible 7", ImpastoScriptError::kNone, "impasto_toggle visible 1\n"},
      {"impasto_lighting amount 900 picture -4 shine 40 refl 500 exposure 9 nlights 0\n"
       "light brightness 5 conc 900 dir_x 3 dir_y -3 dir_z 0.5 red 2 green -1 blue 0.5\n"
       "end_impasto_lighting",
       ImpastoScriptError::kNone,
       "impasto_lighting amount 200 picture 0 shine 40 refl 100 exposure  2.000 nlights 1\n"},
      {"clear_impasto now", ImpastoScriptError::kTextLeft, nullptr},
      {"impasto_toggle", ImpastoScriptError::kLineEndedEarly, nullptr},
      {"impasto_toggle visible yes", ImpastoScriptError::kNotANumber, nullptr},
      {"impasto_toggle shown 1", ImpastoScriptError::kWrongKeyword, nullptr},
      {"impasto_lighting amount 1 picture 1 shine 1 refl 1 exposure 1 nlights 1\n"
       "lamp brightness 1 conc 1 dir_x 0 dir_y 0 dir_z 1 red 1 green 1 blue 1\n"
       "end_impasto_lighting",
       ImpastoScriptError::kWrongKeyword, nullptr},
      {"impasto_lighting amount 1 picture 1 shine 1 refl 1 exposure 1 nlights 2\n"
       "light brightness 1 conc 1 dir_x 0 dir_y 0 dir_z 1 red 1 green 1 blue 1",
       ImpastoScriptError::kScriptEnded, nullptr},
      {"impasto_lighting amount 1 picture 1 shine 1 refl 1 exposure nan nlights 1",
       ImpastoScriptError::kNotANumber, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<uint8_t> record;
    EXPECT_EQ(Parse(c.text, &record), c.error);
    if (c.printed == nullptr) continue;
    std::string printed;
    ASSERT_TRUE(print_impasto_script_record(record.data(), record.size(), &printed));
    EXPECT_EQ(printed.substr(0, printed.find('\n') + 1), c.printed);
  }
}

class ImpastoCommandTest : public UndoTest {
 protected:
  void SetUp() override {
    UndoTest::SetUp();
    invalidations() = 0;
    recorded().clear();
    install_seam_member(&DocumentViewServices::inval_picture_rect,
                        [](canvas*, const QDRect&) { ++invalidations(); });
    install_seam_member(&DocumentScriptServices::record_simple_command,
                        [](int16_t type) { recorded().push_back(type); });
  }
  void TearDown() override {
    // The test canvas is deleted, not released: its map goes first.
    delete_impasto_map(doc_->emap);
    doc_->emap = nullptr;
    UndoTest::TearDown();
  }
  static int& invalidations() {
    static int n = 0;
    return n;
  }
  static std::vector<int16_t>& recorded() {
    static std::vector<int16_t> r;
    return r;
  }
};

TEST_F(ImpastoCommandTest, PlayingLightingFillsTheMapWithLitLights) {
  std::vector<uint8_t> record;
  ASSERT_EQ(Parse(kOneLight, &record), ImpastoScriptError::kNone);
  ASSERT_TRUE(play_impasto_script_record(record.data(), record.size()));
  ASSERT_NE(doc_->emap, nullptr);
  EXPECT_EQ(doc_->emap->amount, 150);
  EXPECT_EQ(doc_->emap->shine, 40);
  ASSERT_EQ(doc_->emap->light_count, 1);
  EXPECT_FLOAT_EQ(doc_->emap->lights[0].direction[2], 0.7f);
  EXPECT_NE(doc_->emap->lights[0].flag, 0);  // the played light shines
  EXPECT_GT(doc_->emap->entry_count, 0);
  EXPECT_EQ(invalidations(), 1);
}

TEST_F(ImpastoCommandTest, DamagedLightingRecordsAreRefusedWithoutTouchingTheMap) {
  std::vector<uint8_t> good;
  ASSERT_EQ(Parse(kOneLight, &good), ImpastoScriptError::kNone);
  // A count past the map's lights, with a length to match, and one whose
  // length is short of its count.
  std::vector<uint8_t> crafted = good;
  bw::platform::StoreBE16(crafted.data() + 20, 25);
  crafted.resize(22 + 30 * 25, 0);
  bw::platform::StoreBE32(crafted.data() + 4, uint32_t(crafted.size()));
  std::vector<uint8_t> short_count = good;
  bw::platform::StoreBE16(short_count.data() + 20, 3);
  for (const auto* r : {&crafted, &short_count}) {
    EXPECT_FALSE(play_impasto_script_record(r->data(), r->size()));
    std::string text;
    EXPECT_FALSE(print_impasto_script_record(r->data(), r->size(), &text));
  }
  EXPECT_EQ(doc_->emap, nullptr);
}

TEST_F(ImpastoCommandTest, ToggleChangesOnlyADifferentFlag) {
  const std::vector<uint8_t> on = encode_impasto_toggle_record(1);
  doc_->impasto_shown = 1;
  ASSERT_TRUE(play_impasto_script_record(on.data(), on.size()));
  EXPECT_EQ(invalidations(), 0);
  const std::vector<uint8_t> off = encode_impasto_toggle_record(0);
  ASSERT_TRUE(play_impasto_script_record(off.data(), off.size()));
  EXPECT_EQ(doc_->impasto_shown, 0);
  EXPECT_EQ(invalidations(), 1);
}

TEST_F(ImpastoCommandTest, ClearingFlattensTheDepthUnderUndo) {
  const uint32_t flat = DepthCrc();
  FillRect(doc_->depth_plane, {10, 10, 50, 60}, 0x123456);
  const uint32_t painted = DepthCrc();
  const std::vector<uint8_t> clear = {0x01, 0x2B, 0, 0, 0, 0, 0, 8};
  ASSERT_TRUE(play_impasto_script_record(clear.data(), clear.size()));
  EXPECT_EQ(DepthCrc(), flat);
  EXPECT_EQ(recorded(), std::vector<int16_t>{kRecordClearImpasto});
  undo_command(false);
  EXPECT_EQ(DepthCrc(), painted);
}

TEST_F(ImpastoCommandTest, ClearingAShapeLayerDoesNothing) {
  layer shape;
  shape.kind = 2;  // a shape
  doc_->current_floater = &shape;
  FillRect(doc_->depth_plane, {10, 10, 50, 60}, 0x123456);
  const uint32_t painted = DepthCrc();
  EXPECT_FALSE(clear_impasto());
  EXPECT_EQ(DepthCrc(), painted);
  EXPECT_TRUE(recorded().empty());
  doc_->current_floater = nullptr;
}

}  // namespace
