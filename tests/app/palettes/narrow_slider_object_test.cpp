// The palettes' notched slider: notch geometry from the thumb art, the drag
// tracked under the virtual mouse (pinned at the ends, the grab margin, no
// command for a release on the starting notch), its group and notch marks,
// a damaged notch count, the record, and a 16.16 source of the registry
// followed as a fader's level.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/databinding/DataSource.h"
#include "app/databinding/DataSourceRegistry.h"
#include "app/palettes/NarrowSliderObject.h"
#include "app/palettes/PaletteImages.h"
#include "app/palettes/PaletteRects.h"
#include "app/palettes/palettes_wiring.h"
#include "app/services/ResourceFileHelpers.h"
#include "foundation/VXFlippers.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/endian.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/tablet.h"
#include "support/test_env.h"

namespace bp = bw::platform;

namespace narrow_slider_object_test {

constexpr uint32_t kBarArt = 0x5A374242;  // 'Z7BB'

// A w x h pixel handle as stored (big-endian), every pixel `colour`.
std::vector<uint8_t> art(int16_t w, int16_t h, uint32_t colour) {
  std::vector<uint8_t> b(8 + size_t(w) * size_t(h) * 4);
  bp::StoreBE16(b.data() + 4, uint16_t(h));
  bp::StoreBE16(b.data() + 6, uint16_t(w));
  for (size_t i = 0; i < size_t(w) * size_t(h); ++i) bp::StoreBE32(b.data() + 8 + 4 * i, colour);
  return b;
}

class NarrowSlider : public ::testing::Test {
 protected:
  void SetUp() override {
    bp::reset_events_for_tests();
    InstallResourceFlippers();  // as start-up does: the art is stored big-endian
    const std::string path = (bwtest::FreshDir("narrow_slider") / "Art").string();
    ASSERT_TRUE(create_resource_file(TVXStringUTF8(path.c_str()), 0, 0));
    file = open_resource_file(TVXStringUTF8(path.c_str()), true);
    ASSERT_GT(file, 0);
    for (int16_t id = 1; id <= 4; ++id) {
      // The thumb ('Z7BB' 4) is 12 x 20 pixels of opaque red.
      const std::vector<uint8_t> bytes = id == 4 ? art(12, 20, 0x00FF0000) : art(2, 2, 0);
      int16_t rid = id;
      ASSERT_TRUE(write_resource_bytes(file, uint32_t(bytes.size()), bytes.data(), kBarArt, &rid,
                                       "", true));
    }
    load_palette_images();
    ASSERT_EQ(palette_images().bars[3].height, 20);
    slider.bounds_ = slider.frame = {0, 0, 100, 12};
    slider.notch_count = 5;
  }
  void TearDown() override {
    free_palette_images();
    CloseResFile(file);
    bp::reset_events_for_tests();
  }
  // A press at (h, v) dragged to each v of `path`, released at the last.
  bool Drag(int32_t h, int32_t v, const std::vector<int32_t>& path) {
    for (size_t i = 0; i < path.size(); ++i) {
      bp::PointerEvent e;
      e.kind = i + 1 == path.size() ? bp::kMouseUp : bp::kMouseDragged;
      e.hasLocation = true;
      e.h = h;
      e.v = path[i];
      bp::PostPointerEvent(e);
    }
    bp::EventRecord press;
    press.what = bp::kMouseDownEvent;
    press.h = h;
    press.v = v;
    return slider.click(press, h, v);
  }
  int16_t file = -1;
  narrow_slider_object slider;
};

TEST_F(NarrowSlider, TheDragTracksTheNearestNotchAndPinsAtTheEnds) {
  EXPECT_EQ(slider.step(), 20);        // (100 - 20) / 4
  ASSERT_TRUE(Drag(6, 10, {20, 39}));  // 29 pixels down from notch 0
  EXPECT_EQ(slider.tracked_position, 1);
  EXPECT_EQ(slider.position, 1);
  slider.position = 0;
  ASSERT_TRUE(Drag(6, 10, {41}));  // 31 pixels
  EXPECT_EQ(slider.position, 2);
  ASSERT_TRUE(Drag(6, 50, {-400}));
  EXPECT_EQ(slider.position, 0);
  ASSERT_TRUE(Drag(6, 10, {900}));
  EXPECT_EQ(slider.position, 4);
  EXPECT_FALSE(slider.tracking);
}

TEST_F(NarrowSlider, TheThumbGrabsFourPixelsAroundIt) {
  // The thumb at notch 0 is {0, 0, 20, 12}.
  EXPECT_TRUE(Drag(15, 10, {10}));   // 4 right of it
  EXPECT_FALSE(Drag(16, 10, {10}));  // 5 right of it
  EXPECT_TRUE(Drag(6, 23, {23}));
  EXPECT_FALSE(Drag(6, 25, {25}));
}

TEST_F(NarrowSlider, MarksItsGroupAndNotchWhileHeldAndRunsNoCommandOnItsOwnNotch) {
  compiled_palette_state state;
  for (int16_t word : {7, 100, 101, 102}) {
    auto mark = std::make_unique<palette_obj_base>();
    mark->user_word = word;
    state.objects.push_back(std::move(mark));
  }
  slider.state = &state;
  slider.group_word = 7;
  slider.notch_word_base = 100;
  EXPECT_TRUE(press_objects_by_word(nullptr, &state, 7, -1, true, false));
  EXPECT_NE(state.objects[0]->flags() & kObjectPressed, 0u);
  EXPECT_FALSE(press_objects_by_word(nullptr, &state, -1, -1, true, false));
  press_objects_by_word(nullptr, &state, 7, -1, false, false);
  // Back on the starting notch: nothing stored, every mark released.
  ASSERT_TRUE(Drag(6, 10, {45, 12}));
  EXPECT_EQ(slider.position, 0);
  for (const auto& mark : state.objects) EXPECT_EQ(mark->flags() & kObjectPressed, 0u);
  // A flat colour area of the notch keeps the marker while pressed.
  auto bar = std::make_unique<palettes::rect_flat_color_object>();
  bar->user_word = 102;
  palettes::rect_flat_color_object* marker = bar.get();
  state.objects.push_back(std::move(bar));
  press_objects_by_word(nullptr, &state, 102, 6, true, false);
  EXPECT_EQ(marker->split, 6);
  press_objects_by_word(nullptr, &state, 102, 6, false, false);
  EXPECT_EQ(marker->split, -1);
}

TEST_F(NarrowSlider, NoShadowWhileDraggingAndTheThumbDrawsInThePixelPhase) {
  bp::Surface pixels{12, 100};
  PaletteDrawTarget target{&pixels, 0, 0};
  slider.position = 1;
  EXPECT_TRUE(slider.draw(target, slider.frame, kPalettePixelPhase));
  EXPECT_EQ(pixels.pixel(5, 25) & 0xFFFFFF, 0xFF0000u);  // thumb at 20..40
  EXPECT_EQ(pixels.pixel(5, 10) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_FALSE(slider.draw(target, slider.frame, kPaletteDrawPhase));
  // The shadow falls 3 pixels down and right of the thumb, never while
  // it drags.
  bp::Surface shadow{30, 100};
  PaletteDrawTarget under{&shadow, 0, 0};
  slider.tracking = true;
  slider.drag_offset = 0;
  EXPECT_TRUE(slider.draw(under, slider.frame, kPaletteShadowPhase));
  EXPECT_EQ(shadow.pixel(14, 30) & 0xFFFFFF, 0xFFFFFFu);
  slider.tracking = false;
  EXPECT_TRUE(slider.draw(under, {0, 0, 100, 30}, kPaletteShadowPhase));
  EXPECT_LT(shadow.pixel(14, 30) & 0xFF, 0xFFu);
}

// A palette drawn again over part of it (an object's own rectangle) has
// only that part cleared: the shadow outside it is there already and must
// not darken twice.
TEST_F(NarrowSlider, TheShadowShadesOnlyTheAreaDrawnAgain) {
  bp::Surface shadow{30, 100};
  PaletteDrawTarget under{&shadow, 0, 0};
  slider.position = 1;
  const QDRect whole{0, 0, 100, 30};
  ASSERT_TRUE(slider.draw(under, whole, kPaletteShadowPhase));
  const uint32_t once = shadow.pixel(14, 30);
  ASSERT_LT(once & 0xFF, 0xFFu);
  const QDRect top_rows{0, 0, 26, 30};  // the thumb's shadow reaches 20 .. 45
  const uint32_t above = shadow.pixel(14, 24);
  ASSERT_TRUE(slider.draw(under, top_rows, kPaletteShadowPhase));
  EXPECT_EQ(shadow.pixel(14, 30), once);
  EXPECT_LT(shadow.pixel(14, 24) & 0xFF, above & 0xFF);  // inside it does shade
}

TEST_F(NarrowSlider, ADamagedNotchCountOrShortTrackDividesByNothing) {
  slider.notch_count = 0;
  EXPECT_EQ(slider.notches(), 2);
  slider.bounds_ = {0, 0, 10, 12};  // shorter than the thumb
  EXPECT_EQ(slider.step(), 1);
  EXPECT_TRUE(Drag(6, 5, {30}));
}

TEST_F(NarrowSlider, TheRecordRoundTrips) {
  std::vector<uint8_t> record(narrow_slider_object::kRecordSize, 0);
  const uint8_t words[14] = {0xFF, 0xFF, 0, 3, 0, 5, 0, 9, 0, 2, 0, 7, 0, 100};
  std::memcpy(record.data(), words, sizeof words);
  record[15] = 0x42;
  record[80] = 4;
  std::memcpy(record.data() + 81, "Grip", 4);
  narrow_slider_object read;
  read.read_record(record);
  EXPECT_EQ(read.position, 3);
  EXPECT_EQ(read.notch_count, 5);
  EXPECT_EQ(read.group_word, 7);
  EXPECT_EQ(read.GetShortValue(), 3);
  EXPECT_EQ(read.CommandName(), "Grip");
  std::vector<uint8_t> written;
  read.write_record(written);
  EXPECT_EQ(written, record);
  install_palettes_services();
  auto made = new_palette_object_of_kind(kNarrowSliderKind, 0);
  EXPECT_NE(dynamic_cast<narrow_slider_object*>(made.get()), nullptr);
}

// A record of `notches` notches listening to `source`.
std::vector<uint8_t> listening_record(int16_t notches, const std::string& source) {
  std::vector<uint8_t> record(narrow_slider_object::kRecordSize, 0);
  bp::StoreBE16(record.data() + 4, uint16_t(notches));
  record[144] = uint8_t(source.size());
  std::memcpy(record.data() + 145, source.data(), source.size());
  return record;
}

TEST_F(NarrowSlider, ANamedLevelSourceShowsAtTheNearestNotchAndTakesTheNotchReleased) {
  namespace DB = Quarn::Brushwerk::DataBinding;
  // Notch n of 5 stands for (4 - n) / 4: the top is 1.0.
  struct Case {
    int32_t value;
    int16_t notch;
  };
  for (const Case c : {Case{0x10000, 0}, Case{65535, 0}, Case{0x8000, 2}, Case{0x6000, 2},
                       Case{0x5000, 3}, Case{0, 4}, Case{-5, 4}, Case{0x7FFFFFFF, 0}})
    EXPECT_EQ(slider.notch_of(c.value), c.notch) << c.value;
  EXPECT_EQ(slider.notch_value(0), 0x10000);
  EXPECT_EQ(slider.notch_value(3), 0x4000);
  EXPECT_EQ(slider.notch_value(4), 0);

  DB::DataSource<int32_t> level("test-slider-level", 0x8000, false);
  int heard = 0;
  struct Counter : DB::IDataListener {
    int* n;
    explicit Counter(int* count) : n(count) {}
    void OnDataChanged(DB::IDataSource*) override { ++*n; }
  } counter(&heard);
  level.AddListener(&counter, false);
  slider.read_record(listening_record(5, "test-slider-level"));
  EXPECT_TRUE(slider.follows_source());
  EXPECT_EQ(slider.position, 2);
  level.SetValue(0x10000);
  EXPECT_EQ(slider.position, 0);
  heard = 0;
  // Released on notch 3: the source is told 0.25 once.
  ASSERT_TRUE(Drag(6, 10, {70}));
  EXPECT_EQ(slider.position, 3);
  EXPECT_EQ(level.GetValue(), 0x4000);
  EXPECT_EQ(heard, 1);
  // Released where it started: the source is not told.
  ASSERT_TRUE(Drag(6, 70, {72}));
  EXPECT_EQ(heard, 1);
  level.RemoveListener(&counter);
}

TEST_F(NarrowSlider, ALevelSourceMadeAfterTheSliderIsFollowedWhenItComes) {
  namespace DB = Quarn::Brushwerk::DataBinding;
  {
    narrow_slider_object waiting;
    waiting.read_record(listening_record(5, "test-slider-late"));
    EXPECT_FALSE(waiting.follows_source());
    DB::DataSource<int32_t> late("test-slider-late", 0, false);
    EXPECT_TRUE(waiting.follows_source());
    EXPECT_EQ(waiting.position, 4);
  }
  // The slider gone, the name waits for nobody; a numbered name never
  // follows the registry.
  EXPECT_EQ(DB::GetDataSourceCollection()->WaitingCount("test-slider-late"), 0u);
  narrow_slider_object numbered;
  numbered.read_record(listening_record(5, "Floater Opacity"));
  EXPECT_FALSE(numbered.follows_source());
}

}  // namespace narrow_slider_object_test
