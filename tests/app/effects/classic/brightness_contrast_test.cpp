// Brightness/Contrast through the effect command frame: the curve's table,
// the script line and record, and the kernel on the canvas, through a
// feathered selection, on a layer's transparency and on a mask channel,
// with cancel, refusal and playback.
#include "app/effects/classic/BrightnessContrast.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <cstring>
#include <string>
#include <vector>

#include "BrushEngine/host/ChannelKinds.h"
#include "app/document/model/DocumentChanged.h"
#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/selection/selection_fixture.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/EditArea.h"
#include "app/effects/classic/EffectFrame.h"
#include "app/effects/classic/ToneTables.h"
#include "app/effects/classic/effectsclassic_wiring.h"
#include "app/scriptcore/PlaybackLoop.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptFields.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/scriptcore/ScriptRegistry.h"
#include "app/scripts/ScriptPlayer.h"
#include "app/scripts/ScriptText.h"
#include "app/services/Alerts.h"
#include "app/services/InterfaceState.h"
#include "platform/os/endian.h"
#include "platform/toolbox/modal_dialog.h"
#include "rip/PicDB.h"
#include "support/described_fields.h"
#include "support/picture_pixels.h"
#include "support/progress_watch.h"
#include "support/script_text_bytes.h"

namespace brightness_contrast_test {

using namespace bw::effectsclassic;
using namespace bw::scriptcore;
namespace bp = bw::platform;

constexpr int32_t kLimit = kBrightnessContrastLimit;

TEST(BrightnessContrastTable, KeepsItsEndsAndMovesTheLevelsTheWayAsked) {
  uint8_t table[256];
  compute_brightness_contrast_table(0, 0, table);
  for (int n = 0; n < 256; ++n) ASSERT_EQ(table[n], n);
  reset_tone_tables();
  EXPECT_TRUE(tone_tables_identity());

  for (int32_t b : {-kLimit, 0, kLimit})
    for (int32_t c : {-kLimit, 0, kLimit}) {
      compute_brightness_contrast_table(b, c, table);
      EXPECT_EQ(table[0], 0) << b << " " << c;
      EXPECT_EQ(table[255], 255) << b << " " << c;
    }

  uint8_t brighter[256], darker[256], steeper[256], flatter[256];
  compute_brightness_contrast_table(kLimit, 0, brighter);
  compute_brightness_contrast_table(-kLimit, 0, darker);
  compute_brightness_contrast_table(0, kLimit, steeper);
  compute_brightness_contrast_table(0, -kLimit, flatter);
  for (int n = 1; n < 255; ++n) {
    EXPECT_GT(brighter[n], n) << n;
    EXPECT_LT(darker[n], n) << n;
    // Contrast turns about the middle level, the same both ways.
    if (n < 120) {
      EXPECT_LT(steeper[n], n) << n;
      EXPECT_GT(flatter[n], n) << n;
    }
    if (n > 135) {
      EXPECT_GT(steeper[n], n) << n;
      EXPECT_LT(flatter[n], n) << n;
    }
    EXPECT_NEAR(int(steeper[n]) + int(steeper[255 - n]), 255, 1) << n;
  }
  for (int n = 1; n < 256; ++n) {
    EXPECT_GE(brighter[n], brighter[n - 1]);
    EXPECT_GE(steeper[n], steeper[n - 1]);
  }
}

TEST(EffectFrameHelpers, ClearTheTabletRecordAndReadLengths) {
  uint8_t record[kTabletPointerStateSize];
  std::memset(record, 0xAB, sizeof record);
  init_tablet_pointer_state(record);
  for (int i = 0; i < kTabletPointerStateSize; ++i) EXPECT_EQ(record[i], i == 3 ? 7 : 0) << i;
  const unsigned char text[] = {3, 'a', 'b', 'c'};
  EXPECT_EQ(pstring_length(text), 3);
  EXPECT_EQ(pstring_length(nullptr), 0);
}

// A current 64 x 48 noise document at 100 % in an edit area, with a
// recording session and the command registered.
class BrightnessContrastTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install_effectsclassic_services();
    ASSERT_TRUE(InitScriptEngine());
    doc_ = bwtest::NoisePicture(48, 64, "/docs/art/bc.rif", 7);
    ASSERT_NE(doc_, nullptr);
    static constexpr int32_t kUnit[4] = {65536, 0, 0, 65536};
    set_view_transform(&doc_->view_transform, LongPoint{0, 0}, LongPoint{0, 0}, 65536, kUnit);
    view_.document = doc_;
    view_.visible = QDRect{0, 0, 48, 64};
    doc_->edit_area = &view_;
    set_current_picture(doc_);
    stream_ = create_record_stream(StreamMedium::kMemory);
    ASSERT_NE(stream_, nullptr);
    stream_->flags |= kStreamWriting | kStreamRecording;
  }
  void TearDown() override {
    close_record_stream(stream_);
    delete stream_;
    bp::SetModalDialogRunner(nullptr);
    set_current_picture(nullptr);
    if (doc_ != nullptr) {
      doc_->edit_area = nullptr;
      release_picture(doc_);
    }
  }
  std::vector<std::vector<uint8_t>> Records() const {
    std::vector<std::vector<uint8_t>> out;
    for (int32_t at = 0; at + 8 <= stream_->write_position;) {
      const auto size = int32_t(bp::LoadBE32(stream_->block.data() + at + 4));
      out.emplace_back(stream_->block.begin() + at, stream_->block.begin() + at + size);
      at += size;
    }
    return out;
  }
  static std::vector<uint8_t> Record(int32_t b, int32_t c) {
    std::vector<uint8_t> r(16, 0);
    bp::StoreBE16(r.data(), uint16_t(kRecordBrightnessContrast));
    bp::StoreBE32(r.data() + 4, 16);
    bp::StoreBE32(r.data() + 8, uint32_t(b));
    bp::StoreBE32(r.data() + 12, uint32_t(c));
    return r;
  }
  static bool Play(const std::vector<uint8_t>& r) {
    const ScriptCommandDecl* decl = script_command_decl_of_type(kRecordBrightnessContrast);
    return decl != nullptr && decl->entries.play != nullptr &&
           decl->entries.play(r.data(), r.size(), ScriptPlayback{});
  }
  // Canvas byte 3 (the selection: 0 selected) over the rectangle.
  void SelectMask(const QDRect& r, uint8_t m) {
    TilePicture* p = colour_plane_of(doc_);
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        uint32_t v = GetPicturePixel(p, int16_t(y), int16_t(x));
        v = (v & 0x00FFFFFFu) | (uint32_t(m) << 24);
        ASSERT_TRUE(WritePictureRow(p, y, x, 1, &v));
      }
  }
  layer* AddCurrentLayer(const QDRect& bounds, uint32_t fill) {
    layer* l = new_layer_for_rect(doc_, bounds, fill);
    l->bounds = bounds;
    append_child(doc_, l);
    doc_->current_floater = l;
    return l;
  }
  static uint32_t Mapped(uint32_t p, const uint8_t* t) {
    return (p & 0xFF000000u) | uint32_t(t[(p >> 16) & 0xFF]) << 16 |
           uint32_t(t[(p >> 8) & 0xFF]) << 8 | t[p & 0xFF];
  }

  canvas* doc_ = nullptr;
  EditArea view_;
  record_stream* stream_ = nullptr;
};

TEST_F(BrightnessContrastTest, TheLineReadsAndPrintsItsTwoValues) {
  bool ok = false;
  const std::vector<uint8_t> bytes =
      bwtest::ImportScriptText("brightness_contrast brightness 2.0 contrast -3.0\n", &ok);
  ASSERT_TRUE(ok);
  // -3.0 is stored as -196608, as every 16.16 of a line is (halves away
  // from zero), so that the printed line reads back to the same record.
  EXPECT_EQ(bytes, Record(131072, -196608));
  EXPECT_EQ(bwtest::ExportScriptText(bytes),
            "brightness_contrast brightness 2.00000 contrast -3.00000\n");
  EXPECT_EQ(bwtest::ImportScriptText(bwtest::ExportScriptText(bytes), &ok), bytes);

  struct Bad {
    const char* line;
    int16_t error;
  };
  // A keyword missing where one is expected is the engine's 17, as for
  // every declared command.
  for (const Bad& bad : {Bad{"brightness_contrast brightness 2.0\n", 17},
                         Bad{"brightness_contrast brightness 2.0 contrast -3.0 more\n", 12},
                         Bad{"brightness_contrast contrast 1 brightness 2\n", 0},
                         Bad{"brightness_contrast brightness x contrast 1\n", 0}}) {
    bwtest::ImportScriptText(bad.line, &ok);
    EXPECT_FALSE(ok) << bad.line;
    if (bad.error != 0) {
      EXPECT_EQ(last_script_import_error().code, bad.error) << bad.line;
    }
  }
  const ScriptCommandDecl* decl = script_command_decl_of_type(kRecordBrightnessContrast);
  ASSERT_NE(decl, nullptr);
  EXPECT_EQ(decl->flags & kRecordNeedsDocument, kRecordNeedsDocument);

  // The script editor is offered both values within the dialog's range.
  static std::vector<ScriptFieldDescription> fields;
  fields.clear();
  bwtest::capture_described_fields([](const ScriptFieldDescription& f) { fields.push_back(f); });
  const std::vector<uint8_t> record = Record(kLimit, -kLimit);
  ASSERT_TRUE(describe_script_fields(*decl, record.data(), record.size(), 100));
  bwtest::capture_described_fields(nullptr);
  ASSERT_EQ(fields.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(fields[i].label, int16_t(71 + i));
    EXPECT_EQ(fields[i].position, int32_t(108 + 4 * i));
    EXPECT_EQ(fields[i].minimum, -kLimit);
    EXPECT_EQ(fields[i].maximum, kLimit);
    EXPECT_EQ(fields[i].step, kBrightnessContrastStep);
    EXPECT_EQ(fields[i].display_code, 2);
  }
}

TEST_F(BrightnessContrastTest, APlayedRecordMapsTheCanvasUnderUndoAndIsRecordedAgain) {
  const std::vector<uint32_t> before = bwtest::PicturePixels(doc_);
  uint8_t table[256];
  compute_brightness_contrast_table(kLimit, 0, table);
  ASSERT_TRUE(Play(Record(kLimit, 0)));
  const std::vector<uint32_t> after = bwtest::PicturePixels(doc_);
  for (size_t i = 0; i < before.size(); ++i) ASSERT_EQ(after[i], Mapped(before[i], table)) << i;
  EXPECT_EQ(Records(), std::vector<std::vector<uint8_t>>{Record(kLimit, 0)});
  // The command ends with the values at 0 and the display unadjusted.
  EXPECT_TRUE(tone_tables_identity());
  EXPECT_EQ(brightness_contrast_values().brightness, 0);
  EXPECT_TRUE(DocumentIsChanged(doc_));
  undo_command(false);
  EXPECT_EQ(bwtest::PicturePixels(doc_), before);
}

TEST_F(BrightnessContrastTest, AFeatheredSelectionLimitsAndMixesTheChange) {
  SelectMask(QDRect{8, 10, 20, 30}, 0);
  SelectMask(QDRect{8, 30, 20, 34}, 128);
  doc_->selection_active = 1;
  doc_->has_marquee = 1;
  doc_->marquee_rect = QDRect{8, 10, 20, 34};
  const std::vector<uint32_t> before = bwtest::PicturePixels(doc_);
  uint8_t table[256];
  compute_brightness_contrast_table(kLimit, kLimit / 2, table);
  ASSERT_TRUE(Play(Record(kLimit, kLimit / 2)));
  const std::vector<uint32_t> after = bwtest::PicturePixels(doc_);
  int mixed = 0;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      const size_t i = size_t(y) * 64 + size_t(x);
      const uint32_t old = before[i], now = after[i], full = Mapped(old, table);
      const uint32_t m = old >> 24;
      ASSERT_EQ(now >> 24, m) << x << "," << y;
      if (m == 255) {
        ASSERT_EQ(now, old) << x << "," << y;
      } else if (m == 0) {
        ASSERT_EQ(now, full) << x << "," << y;
      } else {
        for (int shift : {0, 8, 16}) {
          const int o = int((old >> shift) & 0xFF), f = int((full >> shift) & 0xFF);
          const int v = int((now >> shift) & 0xFF);
          ASSERT_GE(v, std::min(o, f)) << x << "," << y;
          ASSERT_LE(v, std::max(o, f)) << x << "," << y;
          if (std::abs(f - o) > 8) {
            EXPECT_NE(v, o);
            EXPECT_NE(v, f);
            ++mixed;
          }
        }
      }
    }
  EXPECT_GT(mixed, 0);
}

TEST_F(BrightnessContrastTest, TheLayersTransparencyChangesOnlyByteThree) {
  layer* l = AddCurrentLayer(QDRect{4, 4, 20, 30}, 0x40336699u);
  ASSERT_NE(seltest::select_channel_kind(doc_, kChannelLayerBound), nullptr);
  ASSERT_EQ(current_channel_kind(doc_), kChannelLayerBound);
  const std::vector<uint32_t> canvas_before = bwtest::PicturePixels(doc_);
  uint8_t table[256];
  compute_brightness_contrast_table(kLimit, 0, table);
  ASSERT_TRUE(Play(Record(kLimit, 0)));
  const QDRect r = l->paint_target_rect;
  ASSERT_GT(r.bottom, r.top);
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      ASSERT_EQ(GetPicturePixel(colour_plane_of(l), int16_t(y), int16_t(x)),
                (uint32_t(table[0x40]) << 24) | 0x336699u)
          << x << "," << y;
  EXPECT_EQ(bwtest::PicturePixels(doc_), canvas_before);
}

TEST_F(BrightnessContrastTest, AMaskChannelChangesOnlyItsPlane) {
  ASSERT_NE(seltest::select_channel_kind(doc_, kChannelMask), nullptr);
  TilePicture* plane = current_channel_plane(doc_);
  ASSERT_NE(plane, nullptr);
  for (int y = 0; y < 48; ++y) {
    std::vector<uint8_t> bytes(64);
    for (int x = 0; x < 64; ++x) bytes[size_t(x)] = uint8_t((x * 4 + y) & 0xFF);
    ASSERT_TRUE(PutPictureRowBytes(plane, int16_t(y), 0, 64, bytes.data()));
  }
  const std::vector<uint32_t> canvas_before = bwtest::PicturePixels(doc_);
  uint8_t table[256];
  compute_brightness_contrast_table(-kLimit, 0, table);
  ASSERT_TRUE(Play(Record(-kLimit, 0)));
  for (int y = 0; y < 48; ++y) {
    std::vector<uint8_t> bytes(64);
    ASSERT_TRUE(GetPictureRowBytes(plane, int16_t(y), 0, 64, bytes.data(), false));
    for (int x = 0; x < 64; ++x) ASSERT_EQ(bytes[size_t(x)], table[(x * 4 + y) & 0xFF]) << x;
  }
  EXPECT_EQ(bwtest::PicturePixels(doc_), canvas_before);
}

TEST_F(BrightnessContrastTest, ACancelDuringProgressLeavesThePixelsAndRecordsNothing) {
  const std::vector<uint32_t> before = bwtest::PicturePixels(doc_);
  MarkDocumentChanged(doc_, false);
  bwtest::ProgressWatch watch;
  watch.cancel = [&] { return watch.checks >= 5; };
  ASSERT_TRUE(Play(Record(kLimit, kLimit)));
  EXPECT_GE(watch.checks, 5);
  EXPECT_EQ(bwtest::PicturePixels(doc_), before);
  EXPECT_TRUE(DocumentIsChanged(doc_));
  EXPECT_TRUE(Records().empty());
  // The request was spent (asking again would ask the watch again).
  watch.cancel = nullptr;
  EXPECT_FALSE(user_cancelled());
  EXPECT_TRUE(tone_tables_identity());
}

TEST_F(BrightnessContrastTest, ARunWithoutItsUndoEntryFailsAndIsNotRecorded) {
  const std::vector<uint32_t> before = bwtest::PicturePixels(doc_);
  undo_stack_faults().pushes_before_failure = 0;
  const Status done = do_brightness_contrast(true, &kLimit, &kLimit);
  undo_stack_faults().pushes_before_failure = -1;
  EXPECT_FALSE(done.ok());
  EXPECT_FALSE(done.cancelled());
  EXPECT_EQ(done.message, 249);
  EXPECT_EQ(bwtest::PicturePixels(doc_), before);
  EXPECT_TRUE(Records().empty());
  EXPECT_TRUE(tone_tables_identity());
  // Played from a script, the record fails instead of passing as done.
  undo_stack_faults().pushes_before_failure = 0;
  EXPECT_FALSE(Play(Record(kLimit, 0)));
  undo_stack_faults().pushes_before_failure = -1;
  EXPECT_TRUE(Records().empty());
}

TEST_F(BrightnessContrastTest, AGroupOrNoDocumentIsLeftAloneAndNotRecorded) {
  auto* group = new cruiser_group();
  group->kind = kFloaterGroup;
  append_child(doc_, group);
  doc_->current_floater = group;
  const std::vector<uint32_t> before = bwtest::PicturePixels(doc_);
  ASSERT_TRUE(Play(Record(kLimit, 0)));
  EXPECT_EQ(bwtest::PicturePixels(doc_), before);
  EXPECT_TRUE(Records().empty());
  doc_->current_floater = nullptr;

  set_current_picture(nullptr);
  EXPECT_TRUE(do_brightness_contrast(true, &kLimit, &kLimit).ok());
  EXPECT_TRUE(Records().empty());

  // The player refuses the record without a document: alert 173, and the
  // playback stops.
  static std::vector<int16_t> alerts;
  alerts.clear();
  set_shown_message_watcher([](int16_t n) { alerts.push_back(n); });
  record_stream* script = create_record_stream(StreamMedium::kMemory);
  const std::vector<uint8_t> r = Record(kLimit, 0);
  write_session_record(script, r.data(), int32_t(r.size()), kSwapRaw);
  finish_record_stream(script);
  const std::vector<uint8_t> bytes = record_stream_bytes(script);
  close_record_stream(script);
  delete script;
  ASSERT_TRUE(start_interactive_playback(open_memory_record_stream(bytes)));
  for (int i = 0; i < 10 && script_is_playing(); ++i) {
    if (!play_next_record(player_state().current_playback, false)) end_playback(true);
    finish_playback_step();
  }
  set_shown_message_watcher(nullptr);
  EXPECT_EQ(alerts, std::vector<int16_t>{kAlertPlaybackNeedsDocument});
  EXPECT_FALSE(script_is_playing());
  EXPECT_TRUE(Records().empty());
}

TEST_F(BrightnessContrastTest, TheDialogPreviewsOnTheDocumentAndCancelChangesNothing) {
  static bool previewed = false;
  static bp::ModalDialogResult answer = bp::ModalDialogResult::kCancelled;
  previewed = false;
  bp::SetModalDialogRunner([](bp::ModalDialog& dialog) {
    EXPECT_EQ(dialog.resource_id, kBrightnessContrastDialog);
    // The dialog opens at 0/0; a slider's move rebuilds the preview.
    EXPECT_TRUE(tone_tables_identity());
    brightness_contrast_values().brightness = kLimit;
    build_brightness_contrast_tables();
    previewed = !tone_tables_identity() && display_tone_table(2)[100] > 100;
    return answer;
  });
  const std::vector<uint32_t> before = bwtest::PicturePixels(doc_);
  EXPECT_TRUE(do_brightness_contrast(false, nullptr, nullptr).cancelled());
  EXPECT_TRUE(previewed);
  EXPECT_TRUE(tone_tables_identity());
  EXPECT_EQ(bwtest::PicturePixels(doc_), before);
  EXPECT_TRUE(Records().empty());

  answer = bp::ModalDialogResult::kConfirmed;
  EXPECT_TRUE(do_brightness_contrast(false, nullptr, nullptr).ok());
  EXPECT_NE(bwtest::PicturePixels(doc_), before);
  EXPECT_EQ(Records(), std::vector<std::vector<uint8_t>>{Record(kLimit, 0)});
  EXPECT_TRUE(tone_tables_identity());
}

TEST_F(BrightnessContrastTest, PlaybackIsTheSameAtOneAndFourThreads) {
  const int saved = omp_get_max_threads();
  std::vector<std::vector<uint32_t>> results;
  for (int threads : {1, 4}) {
    omp_set_num_threads(threads);
    canvas* copy = bwtest::NoisePicture(48, 64, "/docs/art/bc2.rif", 11);
    ASSERT_NE(copy, nullptr);
    copy->view_transform = doc_->view_transform;
    copy->edit_area = &view_;
    view_.document = copy;
    set_current_picture(copy);
    EXPECT_TRUE(Play(Record(kLimit / 3, -kLimit / 2)));
    results.push_back(bwtest::PicturePixels(copy));
    set_current_picture(nullptr);
    copy->edit_area = nullptr;
    release_picture(copy);
  }
  omp_set_num_threads(saved);
  view_.document = doc_;
  EXPECT_EQ(results[0], results[1]);
}

}  // namespace brightness_contrast_test
