// A tile store, clean document services and the per-thread scratch given
// back before the tile store goes, for tests that make pictures.
#pragma once

#include <vector>

#include "app/document/compositing/SelectionRows.h"
#include "app/document/document_wiring.h"
#include "app/document/model/DocumentDataSources.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/seam_fixture.h"
#include "app/document/view/Rulers.h"
#include "platform/toolbox/cursor.h"
#include "rip/tile_test_support.h"

namespace doctest {

// A drag's pointer samples given in advance, answered in order.
struct ScriptedDrag : MouseEventSource {
  std::vector<MouseSample> samples;
  size_t at = 0;
  bool next(MouseSample* out) override {
    if (at >= samples.size()) return false;
    *out = samples[at++];
    return true;
  }
};

class PictureTest : public tiletest::TileStoreTest {
 protected:
  static std::vector<int>& cursors() {
    static std::vector<int> c;
    return c;
  }
  void SetUp() override {
    TileStoreTest::SetUp();
    reset_document_seams_for_tests();
    reset_picture_globals_for_tests();
    cursors().clear();
    bw::platform::cursor_shown.connect([](int32_t id) { cursors().push_back(id); });
  }
  void TearDown() override {
    for (canvas* c : made_) release_picture(c);
    set_current_picture(nullptr);
    free_thread_scratch_tiles(&picture_thread_scratch());
    free_row_buffers();
    reset_document_seams_for_tests();
    reset_picture_globals_for_tests();
    TileStoreTest::TearDown();
  }
  // A document released at the end of the test.
  canvas* Doc(int height, int width, uint32_t fill, bool current = true) {
    canvas* c = NewPicture(height, width, "/docs/art/test.rif", fill, false);
    if (c != nullptr) made_.push_back(c);
    if (current) set_current_picture(c);
    return c;
  }
  static uint32_t Pixel(TilePictureRef& plane, int y, int x) {
    return GetPicturePixel(plane.GetPicture(), int16_t(y), int16_t(x));
  }
  static void Put(TilePictureRef& plane, int y, int x, uint32_t v) {
    ASSERT_TRUE(WritePictureRow(plane.GetPicture(), y, x, 1, &v));
  }

 private:
  std::vector<canvas*> made_;
};

}  // namespace doctest
