// A document of noise with a view and a recording stream, for the image
// effects' command tests: the records they write and the pixels of the
// canvas and of a layer.
#pragma once

#include <gtest/gtest.h>
#include <omp.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "app/colour/CurrentColours.h"
#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/EditArea.h"
#include "app/effects/image/effectsimage_wiring.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptRegistry.h"
#include "app/services/Status.h"
#include "platform/os/endian.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/modal_dialog.h"
#include "platform/toolbox/tablet.h"
#include "platform/toolbox/window.h"
#include "rip/PicDB.h"
#include "support/picture_pixels.h"

namespace stylise_test {

inline std::vector<uint32_t> plane_pixels(layer* l) {
  std::vector<uint32_t> words(size_t(l->width) * size_t(l->height));
  for (int16_t y = 0; y < l->height; ++y)
    ReadPictureRow(l->colour_plane.GetPicture(), y, 0, l->width,
                   words.data() + size_t(y) * size_t(l->width));
  return words;
}

// The noise document a suite starts from; a suite that plays or prints
// script lines starts the script engine first.
struct NoiseDocumentSpec {
  int32_t height = 40, width = 50;
  const char* path = "/docs/art/stylise.rif";
  uint32_t seed = 3;
  bool script_engine = false;
};

class StyliseDocument : public ::testing::Test {
 protected:
  StyliseDocument() = default;
  explicit StyliseDocument(const NoiseDocumentSpec& spec) : spec_(spec) {}
  void SetUp() override {
    install_effectsimage_services();
    if (spec_.script_engine) {
      ASSERT_TRUE(InitScriptEngine());
    }
    doc_ = bwtest::NoisePicture(spec_.height, spec_.width, spec_.path, spec_.seed);
    ASSERT_NE(doc_, nullptr);
    ShowDocument();
    stream_ = create_record_stream(StreamMedium::kMemory);
    ASSERT_NE(stream_, nullptr);
    stream_->flags |= kStreamWriting | kStreamRecording;
  }
  void TearDown() override {
    close_record_stream(stream_);
    delete stream_;
    set_current_picture(nullptr);
    doc_->edit_area = nullptr;
    release_picture(doc_);
    reset_effectsimage_for_tests();
    bw::platform::reset_pointer_events_for_tests();
    bw::platform::FlushEvents(0xFFFF);
  }
  std::vector<std::vector<uint8_t>> Records() const {
    std::vector<std::vector<uint8_t>> out;
    for (int32_t at = 0; at + 8 <= stream_->write_position;) {
      const auto size = int32_t(bw::platform::LoadBE32(stream_->block.data() + at + 4));
      out.emplace_back(stream_->block.begin() + at, stream_->block.begin() + at + size);
      at += size;
    }
    return out;
  }
  // A partly transparent layer of noise over part of the canvas, current.
  layer* NoiseLayer() {
    const QDRect bounds{5, 5, 35, 45};
    layer* l = new_layer_for_rect(doc_, bounds, kTransparentFill);
    l->bounds = bounds;
    append_child(doc_, l);
    doc_->current_floater = l;
    std::vector<uint32_t> row(size_t(l->width));
    uint32_t seed = 17;
    for (int16_t y = 0; y < l->height; ++y) {
      for (auto& w : row) w = seed = seed * 1664525u + 1013904223u;
      WritePictureRow(l->colour_plane.GetPicture(), y, 0, l->width, row.data());
    }
    return l;
  }
  // Another noise document in place of the fixture's (a preview moves
  // only over a target larger than it; threads share only wide rows).
  void UseNoiseDocument(int32_t height, int32_t width, uint32_t seed = 5) {
    set_current_picture(nullptr);
    doc_->edit_area = nullptr;
    release_picture(doc_);
    doc_ = bwtest::NoisePicture(height, width, "/docs/art/stylise.rif", seed);
    ASSERT_NE(doc_, nullptr);
    ShowDocument();
  }
  // doc_'s pixels after `run` on one thread and on four, each run undone
  // after.
  std::vector<std::vector<uint32_t>> PixelsAtOneAndFourThreads(Status (*run)(bool interactive)) {
    std::vector<std::vector<uint32_t>> results;
    const int before = omp_get_max_threads();
    for (const int threads : {1, 4}) {
      omp_set_num_threads(threads);
      EXPECT_TRUE(run(false).ok());
      results.push_back(bwtest::PicturePixels(doc_));
      undo_command(false);
    }
    omp_set_num_threads(before);
    return results;
  }
  // doc_ current, shown whole at 1:1 in view_.
  void ShowDocument() {
    static constexpr int32_t kUnit[4] = {65536, 0, 0, 65536};
    set_view_transform(&doc_->view_transform, LongPoint{0, 0}, LongPoint{0, 0}, 65536, kUnit);
    view_.document = doc_;
    view_.visible = QDRect{0, 0, doc_->height, doc_->width};
    doc_->edit_area = &view_;
    set_current_picture(doc_);
  }
  NoiseDocumentSpec spec_;
  canvas* doc_ = nullptr;
  EditArea view_;
  record_stream* stream_ = nullptr;
};

// A colour palette behind a dialog's window: a press on the palette,
// routed as the shell routes the other windows' events while a dialog is
// up, makes `colour` the current colour.
struct PaletteBehindDialog {
  static constexpr uint32_t colour = 0x00AA55;
  bw::platform::WindowRef palette = nullptr;
  bw::platform::WindowRef dialog = nullptr;
  PaletteBehindDialog() {
    palette = bw::platform::NewWindow({300, 300, 400, 400}, "Colors", true, 0, false, false, 0);
    dialog = bw::platform::NewWindow({0, 0, 200, 200}, "Dialog", true, 0, true, false, 0);
    bw::platform::SelectWindow(dialog);
    bw::platform::SetModalOtherEventRouter(
        [](const bw::platform::EventRecord& event, bw::platform::WindowRef) {
          if (event.what == bw::platform::kMouseDownEvent) set_current_color(colour, false);
        });
  }
  ~PaletteBehindDialog() {
    bw::platform::SetModalOtherEventRouter(nullptr);
    bw::platform::DisposeWindow(dialog);
    bw::platform::DisposeWindow(palette);
  }
  PaletteBehindDialog(const PaletteBehindDialog&) = delete;
  PaletteBehindDialog& operator=(const PaletteBehindDialog&) = delete;
  // A press at the global point, as the dialog's filter sees it.
  static bw::platform::EventRecord Press(int32_t h, int32_t v) {
    bw::platform::EventRecord e;
    e.what = bw::platform::kMouseDownEvent;
    e.h = h;
    e.v = v;
    return e;
  }
  // The dialog's filter on a press on the palette, then on the dialog: the
  // first is taken without an item, the second left to the dialog.
  static void PressBoth(bw::platform::ModalDialog& d) {
    int16_t item = -1;
    EXPECT_TRUE(d.filter(d.item_hit_data, d, Press(350, 350), &item));
    EXPECT_EQ(item, 0);
    EXPECT_FALSE(d.filter(d.item_hit_data, d, Press(50, 50), &item));
  }
};

// A press's drag queued for its tracking: through the points, released at
// the last.
inline void QueueDrag(const std::vector<std::pair<int32_t, int32_t>>& path) {
  bw::platform::SetMouseCoalescingEnabled(false);
  for (size_t i = 0; i < path.size(); ++i) {
    bw::platform::PointerEvent e;
    e.kind = i + 1 == path.size() ? bw::platform::kMouseUp : bw::platform::kMouseDragged;
    e.hasLocation = true;
    e.h = path[i].first;
    e.v = path[i].second;
    bw::platform::PostPointerEvent(e);
  }
}

// Escape typed during a drag.
inline void QueueEscape() {
  bw::platform::EventRecord e;
  e.what = bw::platform::kKeyDownEvent;
  e.message = 27;
  bw::platform::PostEvent(e);
}

}  // namespace stylise_test
