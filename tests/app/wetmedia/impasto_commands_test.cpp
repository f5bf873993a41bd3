// The impasto commands: their text forms and records, playing them on a
// document, and clearing the depth under undo.
#include "app/wetmedia/ImpastoCommands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "app/document/seam_fixture.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/undo_fixture.h"
#include "app/document/view/ViewState.h"
#include "app/wetmedia/ImpastoLightingDialog.h"
#include "app/wetmedia/ImpastoMap.h"
#include "platform/os/endian.h"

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
    picture_rect_invalidated.connect([](canvas*, const QDRect&) { ++invalidations(); });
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

// The lighting dialog's model, on a map with two lights.
class ImpastoDialogTest : public ImpastoCommandTest {
 protected:
  void SetUp() override {
    ImpastoCommandTest::SetUp();
    written().clear();
    install_seam_member(&DocumentScriptServices::write_script_field,
                        [](const void* data, int32_t size, int16_t) {
                          const auto* b = static_cast<const uint8_t*>(data);
                          if (size >= 2) written().push_back(int16_t(b[0] << 8 | b[1]));
                        });
    ASSERT_TRUE(ensure_impasto_map(doc_).ok());
    const float up[3] = {0, 0, 1}, side[3] = {0.6f, 0, 0.8f}, white[3] = {1, 1, 1};
    doc_->emap->init_lightvec();
    ASSERT_TRUE(doc_->emap->add_light(0.8f, up, white, 3));
    ASSERT_TRUE(doc_->emap->add_light(0.5f, side, white, 5));
    ASSERT_TRUE(dialog_.Open(doc_, 101, 101).ok());
  }
  static std::vector<int16_t>& written() {
    static std::vector<int16_t> w;
    return w;
  }
  ImpastoLightingDialog dialog_;
};

TEST_F(ImpastoDialogTest, MarkersSelectAndDraggingMovesTheSelectedLight) {
  // The upright light's marker sits in the middle of the preview.
  ASSERT_TRUE(dialog_.PressPreview(50, 50));
  EXPECT_EQ(dialog_.selected_light(), 0);
  EXPECT_EQ(dialog_.slider(kSliderConcentration), 3 * 65536);
  // Half-way to the rim (sin 45 degrees) the normal leans 45 degrees, so
  // the light lies flat along +x.
  const int16_t h = int16_t(std::lround(0.5 * (1.0 + std::sqrt(0.5)) * 100));
  dialog_.DragPreview(h, 50);
  const Renderer::emap_light& l = dialog_.map()->lights[0];
  EXPECT_NEAR(l.direction[0], 1.0f, 0.02f);
  EXPECT_NEAR(l.direction[2], 0.0f, 0.02f);
  // Its marker follows it.
  const auto markers = light_marker_positions(*dialog_.map(), 0, 0, 101, 101);
  EXPECT_NEAR(markers[0].h, h, 1);
  EXPECT_NEAR(markers[0].v, 50, 1);
}

TEST_F(ImpastoDialogTest, DeletingKeepsOneLight) {
  ASSERT_TRUE(dialog_.PressPreview(50, 50));
  dialog_.SetSlider(kSliderBrightness, 3 * 65536);  // held to 2
  EXPECT_EQ(dialog_.slider(kSliderBrightness), 2 * 65536);
  EXPECT_FLOAT_EQ(dialog_.map()->lights[0].brightness, 2.0f);
  // Deleting the second (last) light moves the selection back to the first.
  const auto markers = light_marker_positions(*dialog_.map(), 0, 0, 101, 101);
  ASSERT_TRUE(dialog_.PressPreview(markers[1].h, markers[1].v));
  EXPECT_EQ(dialog_.selected_light(), 1);
  EXPECT_TRUE(dialog_.DeleteSelectedLight());
  EXPECT_EQ(dialog_.map()->light_count, 1);
  EXPECT_EQ(dialog_.selected_light(), 0);
  EXPECT_FALSE(dialog_.DeleteSelectedLight());
  EXPECT_EQ(dialog_.map()->light_count, 1);
}

TEST_F(ImpastoDialogTest, OkRecordsAndCancelPutsTheMapBack) {
  dialog_.SetSlider(kSliderAmount, 65536 + 32768);  // 150
  dialog_.SetSlider(kSliderShine, 16 * 30);
  dialog_.SetShowImpasto(doc_->impasto_shown == 0);
  static canvas* reshaded = nullptr;
  reshaded = nullptr;
  impasto_lighting_changed.connect([](canvas* c) { reshaded = c; });
  dialog_.Accept();
  EXPECT_EQ(reshaded, doc_);
  EXPECT_EQ(doc_->emap->amount, 150);
  EXPECT_EQ(doc_->emap->shine, 30);
  EXPECT_EQ(written(), (std::vector<int16_t>{kRecordImpastoLighting, kRecordImpastoToggle}));

  written().clear();
  const uint8_t shown = doc_->impasto_shown;
  ASSERT_TRUE(dialog_.Open(doc_).ok());
  ASSERT_TRUE(dialog_.DeleteSelectedLight());
  dialog_.SetSlider(kSliderExposure, 2 * 65536);
  dialog_.SetShowImpasto(shown == 0);
  dialog_.Cancel();
  EXPECT_EQ(doc_->emap->light_count, 2);
  EXPECT_EQ(doc_->emap->amount, 150);
  EXPECT_NE(doc_->emap->exposure, 2.0f);
  EXPECT_EQ(doc_->impasto_shown, shown);
  EXPECT_TRUE(written().empty());
}

}  // namespace
