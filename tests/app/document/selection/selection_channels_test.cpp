// Loading the selection from channels and layer transparency and saving it
// into channels: the combine kernels, the tile loops and the records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/document/model/DocumentAlerts.h"
#include "app/document/seam_fixture.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/selection/LayerMasks.h"
#include "app/document/selection/MarqueeOutline.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/selection/SelectionChannels.h"
#include "app/document/selection/selection_fixture.h"
#include "app/document/undo/UndoStack.h"
#include "app/services/Alerts.h"
#include "platform/os/endian.h"
#include "platform/toolbox/modal_dialog.h"
#include "rip/PicDB.h"
#include "support/recorded_field_bytes.h"

namespace selection_channels_test {

// --- The kernels against the amount sense: a = 255 - S, c = M or 255 - M.

uint32_t amount_of_channel(uint32_t m, uint8_t v) {
  return v != 0 ? 255 - m : m;
}
uint32_t channel_of_amount(uint32_t c, uint8_t v) {
  return v != 0 ? 255 - c : c;
}
uint32_t combine(int op, uint32_t a, uint32_t c) {
  switch (op) {
    case kCombineReplace:
      return c;
    case kCombineAdd:
      return std::min(255u, a + c);
    case kCombineSubtract:
      return a > c ? a - c : 0;
    default:
      return (a * c + 127) / 255;
  }
}

TEST(SelectionKernels, EveryByteAndSenseCombinesAsTheAmountsDo) {
  // Every (S, M) pair once, 240 to a row of tile strides.
  constexpr int kRows = 256 * 256 / kTileSize + 1;
  std::vector<uint8_t> channel(size_t(kTileByteRow) * kRows);
  std::vector<uint32_t> pixels(size_t(kTileSize) * kRows);
  const QDRect area{0, 0, int16_t(kRows), int16_t(kTileSize)};
  for (int op = 0; op < 4; ++op) {
    for (uint8_t v = 0; v < 2; ++v) {
      for (bool load : {true, false}) {
        for (int i = 0; i < 256 * 256; ++i) {
          const size_t y = size_t(i / kTileSize), x = size_t(i % kTileSize);
          channel[y * kTileByteRow + x] = uint8_t(i & 255);
          pixels[y * kTileSize + x] = (uint32_t(i >> 8) << 24) | 0x123456u;
        }
        (load ? load_kernel(int16_t(op)) : save_kernel(int16_t(op)))(channel.data(), pixels.data(),
                                                                     area, v);
        for (int i = 0; i < 256 * 256; ++i) {
          const size_t y = size_t(i / kTileSize), x = size_t(i % kTileSize);
          const uint32_t m = uint32_t(i & 255), s = uint32_t(i >> 8);
          const uint32_t a = 255 - s, c = amount_of_channel(m, v);
          const uint32_t got_s = pixels[y * kTileSize + x] >> 24;
          const uint32_t got_m = channel[y * kTileByteRow + x];
          ASSERT_EQ(pixels[y * kTileSize + x] & 0xFFFFFFu, 0x123456u);
          if (load) {
            ASSERT_EQ(got_s, 255 - combine(op, a, c))
                << op << " v" << int(v) << " S" << s << " M" << m;
            ASSERT_EQ(got_m, m);
          } else {
            // Adding into a v = 0 channel keeps the larger amount.
            const uint32_t want = op == kCombineAdd && v == 0 ? std::max(a, c) : combine(op, c, a);
            ASSERT_EQ(got_m, channel_of_amount(want, v))
                << op << " v" << int(v) << " S" << s << " M" << m;
            ASSERT_EQ(got_s, s);
          }
        }
      }
    }
  }
  EXPECT_EQ(load_kernel(4), nullptr);
  EXPECT_EQ(save_kernel(-1), nullptr);
}

// --- Documents.

std::vector<int16_t> g_alerts;

std::vector<uint8_t>& recorded() {
  static std::vector<uint8_t> bytes;
  return bytes;
}

// Records captured in their stored form: kind 6 the header, kind 1 16-bit
// words, kind 0 raw bytes.
void capture(const void* data, int32_t size, int16_t kind) {
  bwtest::AppendRecordedFieldBytes(&recorded(), data, size, kind);
}

// A document three tiles wide (so that channel tiles hold four picture tile
// columns each), with undo off and the recording captured.
class SelectionChannels : public ::testing::Test {
 protected:
  static constexpr int16_t kW = 500, kH = 3;
  void SetUp() override {
    reset_marquee_outline_for_tests();
    g_alerts.clear();
    set_shown_message_watcher([](int16_t n) { g_alerts.push_back(n); });
    c = d.doc;
    c->width = kW;
    c->height = kH;
    c->undo_disabled = 1;
    ASSERT_TRUE(c->colour_plane.Create(c, kW, kH, int32_t(0xFF000000u), kPixelARGB, 0, 0.0, 0.0));
    list_init(&c->channels);
    ASSERT_TRUE(new_first_channel(c, TVXStringUTF8()));
    recorded().clear();
    install_seam_member(&DocumentScriptServices::write_script_field, &capture);
  }
  void TearDown() override {
    reset_document_seams_for_tests();
    reset_marquee_outline_for_tests();
  }
  uint8_t s_at(int x, int y) {
    return uint8_t(GetPicturePixel(c->colour_plane.GetPicture(), int16_t(y), int16_t(x)) >> 24);
  }
  void set_s(int x, int y, uint8_t s) {
    const uint32_t p = uint32_t(s) << 24;
    PutPictureRow(c->colour_plane.GetPicture(), int16_t(y), int16_t(x), 1, &p);
  }
  // A varied selection: every byte value across the rows and tiles.
  void fill_selection() {
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) set_s(x, y, uint8_t((x * 7 + y * 31) & 255));
  }
  std::vector<uint8_t> selection() {
    std::vector<uint8_t> out;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) out.push_back(s_at(x, y));
    return out;
  }
  channel_entry* new_channel(const char* name) {
    EXPECT_TRUE(save_selection_to_channel(c, nullptr, kCombineReplace, name).ok());
    return get_channel_by_index(c, count_channel_entries(c) - 1, false);
  }

  seltest::SelectionDocument d;
  canvas* c = nullptr;
};

TEST_F(SelectionChannels, SaveThenLoadWithReplaceGivesTheSameSelection) {
  fill_selection();
  const std::vector<uint8_t> before = selection();
  channel_entry* e = new_channel(nullptr);
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(e->kind, kChannelMask);
  auto* m = static_cast<mask_channel*>(e->mask);
  uint8_t b = 0;
  ASSERT_TRUE(read_channel_bytes(m, 1, 300, 1, &b));
  EXPECT_EQ(b, 255 - uint8_t((300 * 7 + 31) & 255));  // the amount sense
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) set_s(x, y, 255);
  ASSERT_TRUE(load_selection_from_channel(c, e, kCombineReplace).ok());
  EXPECT_EQ(selection(), before);
  EXPECT_EQ(c->selection_active, 1);
  EXPECT_EQ(selected_channel_entry(c), get_channel_entry_at(c, 0));
  // Flipping the channel's sense and its bytes together loads the same.
  std::vector<uint8_t> row(kW);
  for (int16_t y = 0; y < kH; ++y) {
    read_channel_bytes(m, y, 0, kW, row.data());
    for (uint8_t& v : row) v = uint8_t(255 - v);
    write_channel_bytes(m, y, 0, kW, row.data());
  }
  m->view_masked = 1;
  ASSERT_TRUE(load_selection_from_channel(c, e, kCombineReplace).ok());
  EXPECT_EQ(selection(), before);
}

TEST_F(SelectionChannels, AnEmptyChannelSelectsNothingAndLeavesOrClearsBySense) {
  ASSERT_NE(add_mask_channel(c, c, TVXStringUTF8()), nullptr);
  rebuild_channel_list(c);
  channel_entry* e = find_channel_entry(c, kChannelMask, 1);
  ASSERT_NE(e, nullptr);
  fill_selection();
  const std::vector<uint8_t> before = selection();
  for (int16_t op : {kCombineAdd, kCombineSubtract}) {
    ASSERT_TRUE(load_selection_from_channel(c, e, op).ok());
    EXPECT_EQ(selection(), before) << op;
  }
  ASSERT_TRUE(load_selection_from_channel(c, e, kCombineIntersect).ok());
  EXPECT_EQ(selection(), std::vector<uint8_t>(before.size(), 255));
  fill_selection();
  ASSERT_TRUE(load_selection_from_channel(c, e, kCombineReplace).ok());
  EXPECT_EQ(selection(), std::vector<uint8_t>(before.size(), 255));
  EXPECT_FALSE(load_selection_from_channel(c, e, 4).ok());
  EXPECT_FALSE(load_selection_from_channel(c, get_channel_entry_at(c, 0), kCombineReplace).ok());
}

TEST_F(SelectionChannels, LayerTransparencySelectsExactlyTheOpaquePixels) {
  // A layer over the left half: opaque but for one transparent column.
  auto* l = doctest::add_layer(c, "half", true);
  l->kind = kFloaterPixel;
  doctest::set_bounds(l, 0, 0, kH, kW / 2);
  l->width = kW / 2;
  l->height = kH;
  ASSERT_TRUE(l->colour_plane.Create(l, kW / 2, kH, 0, kPixelARGB, 0, 0.0, 0.0));
  const uint32_t clear = 0xFF000000u;
  for (int16_t y = 0; y < kH; ++y) PutPictureRow(l->colour_plane.GetPicture(), y, 7, 1, &clear);
  fill_selection();
  ASSERT_TRUE(load_selection_from_layer_transparency(c, l, kCombineReplace).ok());
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      ASSERT_EQ(s_at(x, y), x < kW / 2 && x != 7 ? 0 : 255) << x << "," << y;
  const std::vector<uint8_t> want = {0x01, 0x4D, 0, 0, 0, 0, 0, 10, 0, 0};
  EXPECT_EQ(recorded(), want);
  // A layer wholly off the document loads nothing.
  doctest::set_bounds(l, 0, kW + 10, kH, kW + 10 + kW / 2);
  EXPECT_FALSE(load_selection_from_layer_transparency(c, l, kCombineReplace).ok());
}

TEST_F(SelectionChannels, SeveralLayersCombineAsTheirUnionOnce) {
  // Two opaque layers side by side, overlapping in columns 40..59.
  const auto opaque_layer = [&](const char* name, int16_t left, int16_t right) {
    auto* l = doctest::add_layer(c, name, true);
    l->kind = kFloaterPixel;
    doctest::set_bounds(l, 0, left, kH, right);
    l->width = int16_t(right - left);
    l->height = kH;
    EXPECT_TRUE(l->colour_plane.Create(l, l->width, kH, 0, kPixelARGB, 0, 0.0, 0.0));
    return l;
  };
  layer* layers[] = {opaque_layer("left", 0, 60), opaque_layer("right", 40, 100)};
  // Everything selected, then intersected with the pair: their union stays
  // (each in turn would keep only the overlap).
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) set_s(x, y, 0);
  recorded().clear();
  ASSERT_TRUE(load_selection_from_layers_transparency(c, layers, kCombineIntersect).ok());
  for (int x : {0, 39, 40, 59, 60, 99, 100, kW - 1}) EXPECT_EQ(s_at(x, 1), x < 100 ? 0 : 255) << x;
  // One record for the whole load.
  EXPECT_EQ(recorded(), (std::vector<uint8_t>{0x01, 0x4D, 0, 0, 0, 0, 0, 10, 0, 3}));
}

TEST_F(SelectionChannels, ALayerMaskCombinesWithTheOperationByItsRectangle) {
  auto* l = doctest::add_layer(c, "masked", true);
  l->kind = kFloaterPixel;
  doctest::set_bounds(l, 0, 100, kH, 200);
  c->current_floater = l;
  // Mask 0 (hidden) over the layer; its default 255 elsewhere.
  ASSERT_TRUE(create_layer_mask(l, l->bounds, l->bounds, 0));
  l->mask_entry->default_byte = 255;
  rebuild_channel_list(c);
  channel_entry* e = entry_for_mask(c, l->mask_entry);
  ASSERT_NE(e, nullptr);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) set_s(x, y, 100);
  // Subtracting: where the mask hides (M = 0, amount 255) nothing stays
  // selected; elsewhere (M = 255, amount 0) the selection is kept.
  ASSERT_TRUE(load_selection_from_channel(c, e, kCombineSubtract).ok());
  EXPECT_EQ(s_at(99, 1), 100);
  EXPECT_EQ(s_at(100, 1), 255);
  EXPECT_EQ(s_at(199, 2), 255);
  EXPECT_EQ(s_at(200, 0), 100);
  // Replace copies the mask's bytes.
  ASSERT_TRUE(load_selection_from_channel(c, e, kCombineReplace).ok());
  EXPECT_EQ(s_at(150, 1), 0);
  EXPECT_EQ(s_at(10, 1), 255);
  // Saving back: the mask's own byte 0 takes the selection at (100, y).
  set_s(100, 0, 40);
  ASSERT_TRUE(save_selection_to_channel(c, e, kCombineReplace, nullptr).ok());
  EXPECT_EQ(layer_mask_value(l->mask_entry, 100, 0), 40);
  EXPECT_EQ(layer_mask_value(l->mask_entry, 150, 0), 0);
}

TEST_F(SelectionChannels, SavingCombinesIntoAnExistingChannelAndRecordsIt) {
  fill_selection();
  channel_entry* e = new_channel("abc");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->name.ToStdString(), "abc");
  // save_selection of a new channel named "abc": 16 + length byte + 3.
  const std::vector<uint8_t> named = {0x01, 0x10, 0, 0, 0, 0, 0, 20,  0,   2,
                                      0,    0,    0, 0, 0, 1, 3, 'a', 'b', 'c'};
  EXPECT_EQ(recorded(), named);
  recorded().clear();
  // Adding a fully selected pixel into a v = 0 channel keeps the maximum.
  set_s(250, 1, 0);
  set_s(251, 1, 255);
  ASSERT_TRUE(save_selection_to_channel(c, e, kCombineAdd, nullptr).ok());
  auto* m = static_cast<mask_channel*>(e->mask);
  uint8_t b[2] = {0, 0};
  read_channel_bytes(m, 1, 250, 2, b);
  EXPECT_EQ(b[0], 255);
  EXPECT_EQ(b[1], 255 - uint8_t((251 * 7 + 31) & 255));
  const std::vector<uint8_t> add = {0x01, 0x10, 0, 0, 0, 0, 0, 16, 0, 2, 0, 1, 0, 1, 0, 0};
  EXPECT_EQ(recorded(), add);
  EXPECT_FALSE(save_selection_to_channel(c, get_channel_entry_at(c, 0), kCombineAdd, nullptr).ok());
}

TEST_F(SelectionChannels, TheThirtyThirdChannelIsRefusedWithItsAlert) {
  for (int i = 0; i < kMaxMaskChannels; ++i)
    ASSERT_NE(add_mask_channel(c, c, TVXStringUTF8()), nullptr);
  rebuild_channel_list(c);
  const int32_t entries = count_channel_entries(c);
  const Status refused = save_selection_to_channel(c, nullptr, kCombineReplace, "x");
  EXPECT_FALSE(refused.ok());
  // The command that asked shows it.
  EXPECT_TRUE(g_alerts.empty());
  report_failure(refused);
  EXPECT_EQ(g_alerts, std::vector<int16_t>{kAlertTooManyChannels});
  EXPECT_EQ(count_channel_entries(c), entries);
  EXPECT_TRUE(recorded().empty());
}

}  // namespace selection_channels_test

namespace selection_channels_test {

TEST_F(SelectionChannels, UndoingALoadGivesTheSelectionBack) {
  c->undo_disabled = 0;
  fill_selection();
  channel_entry* e = new_channel(nullptr);
  ASSERT_NE(e, nullptr);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) set_s(x, y, 255);
  ASSERT_TRUE(load_selection_from_channel(c, e, kCombineReplace).ok());
  EXPECT_EQ(s_at(300, 1), uint8_t((300 * 7 + 31) & 255));
  undo_command(false);
  EXPECT_EQ(selection(), std::vector<uint8_t>(size_t(kW) * kH, 255));
}

}  // namespace selection_channels_test

namespace selection_channels_test {

// The dialogs answered by a scripted runner: each run sees the dialog and
// sets its answer.
std::vector<bw::platform::ModalDialog>& dialogs_seen() {
  static std::vector<bw::platform::ModalDialog> seen;
  return seen;
}
std::function<void(bw::platform::ModalDialog&)>& answer() {
  static std::function<void(bw::platform::ModalDialog&)> f;
  return f;
}
bw::platform::ModalDialogResult scripted(bw::platform::ModalDialog& d) {
  dialogs_seen().push_back(d);
  answer()(d);
  return bw::platform::ModalDialogResult::kConfirmed;
}

class SelectionChannelDialogs : public SelectionChannels {
 protected:
  void SetUp() override {
    SelectionChannels::SetUp();
    dialogs_seen().clear();
    bw::platform::SetModalDialogRunner(&scripted);
  }
  void TearDown() override {
    bw::platform::SetModalDialogRunner(nullptr);
    SelectionChannels::TearDown();
  }
};

TEST_F(SelectionChannelDialogs, LoadOffersTheLayerThenTheChannelsAndNothingWhenEmpty) {
  EXPECT_FALSE(run_load_selection_dialog(c));
  EXPECT_TRUE(dialogs_seen().empty());
  fill_selection();
  ASSERT_NE(new_channel("kept"), nullptr);
  auto* l = doctest::add_layer(c, "Paint", true);
  l->kind = kFloaterPixel;
  doctest::set_bounds(l, 0, 0, kH, 10);
  ASSERT_TRUE(l->colour_plane.Create(l, 10, kH, 0, kPixelARGB, 0, 0.0, 0.0));
  c->current_floater = l;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) set_s(x, y, 255);
  // The channel, intersected with nothing selected: still nothing.
  answer() = [](bw::platform::ModalDialog& d) {
    d.FindChoice(4)->chosen = 1;
    d.Find(5)->checked = false;
    d.Find(8)->checked = true;
  };
  ASSERT_TRUE(run_load_selection_dialog(c));
  ASSERT_EQ(dialogs_seen().size(), 1u);
  EXPECT_EQ(dialogs_seen()[0].resource_id, 157);
  EXPECT_EQ(dialogs_seen()[0].FindChoice(4)->texts,
            (std::vector<std::string>{"Paint Transparency", "kept"}));
  EXPECT_EQ(s_at(300, 1), 255);
  // Replace with the channel gives the saved selection back.
  answer() = [](bw::platform::ModalDialog& d) { d.FindChoice(4)->chosen = 1; };
  ASSERT_TRUE(run_load_selection_dialog(c));
  EXPECT_EQ(s_at(300, 1), uint8_t((300 * 7 + 31) & 255));
  // The layer's transparency: its opaque pixels selected.
  answer() = [](bw::platform::ModalDialog& d) { d.FindChoice(4)->chosen = 0; };
  ASSERT_TRUE(run_load_selection_dialog(c));
  EXPECT_EQ(s_at(5, 1), 0);
  EXPECT_EQ(s_at(300, 1), 255);
}

TEST_F(SelectionChannelDialogs, SaveRefusesANameOfThirtyTwoAndAsksAgain) {
  answer() = [](bw::platform::ModalDialog& d) {
    d.Find(11)->text = std::string(dialogs_seen().size() == 1 ? 32 : 31, 'n');
  };
  ASSERT_TRUE(run_save_selection_dialog(c));
  EXPECT_EQ(dialogs_seen().size(), 2u);
  EXPECT_EQ(g_alerts, std::vector<int16_t>{kAlertNameTooLong});
  channel_entry* e = find_channel_entry(c, kChannelMask, 1);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->name.ToStdString(), std::string(31, 'n'));
  // The existing channel comes after the new-channel item and the separator.
  answer() = [](bw::platform::ModalDialog& d) { d.FindChoice(4)->chosen = 2; };
  ASSERT_TRUE(run_save_selection_dialog(c));
  EXPECT_EQ(dialogs_seen().back().FindChoice(4)->texts.size(), 3u);
  EXPECT_EQ(mask_channel_count(c), 1);
}

}  // namespace selection_channels_test
