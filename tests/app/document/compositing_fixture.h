// The fixture of the compositing tests: the tile store running, a current
// document, fakes of the services above the document model.
#pragma once

#include <optional>
#include <vector>

#include "BrushEngine/dabs/WetPaint.h"
#include "app/document/compositing/CompositeKernelChoice.h"
#include "app/document/compositing/LayerRowCompositing.h"
#include "app/document/compositing/WetDepthRows.h"
#include "app/document/document_wiring.h"
#include "app/document/model/FloaterGeometry.h"
#include "app/document/model/FloaterKinds.h"
#include "app/document/seam_fixture.h"
#include "app/document/seams/SeamTypes.h"
#include "app/document/seams/WetMediaSeams.h"
#include "app/document/tree_fixture.h"
#include "rip/CompositeMethods.h"
#include "rip/Renderer.h"
#include "rip/tile_test_support.h"

namespace comptest {

using Row = std::vector<uint32_t>;

// Fakes of the services above the document model.
struct Fakes {
  static Fakes*& current() {
    static Fakes* f = nullptr;
    return f;
  }
  Renderer::CEmap map;
  int shape_draws = 0;

  // Shapes draw their fill colour over the destination span.
  struct Shapes : ShapeKind {
    void render_to_buffer(shape* sh, const QDRect&, int32_t, uint32_t* buffer, int16_t, int16_t,
                          const QDRect& dst, bool stroke, bool, bool) override {
      ++current()->shape_draws;
      for (int16_t i = dst.left; i < dst.right; ++i)
        buffer[i] = stroke ? sh->stroke_colour : sh->fill_colour;
    }
  };

  void install() {
    current() = this;
    install_seam_member(&DocumentWetMediaServices::lighting_map,
                        [](const canvas*) { return &current()->map; });
    register_shape_kind(std::make_unique<Shapes>());
  }
};

// A wet-paint record for a picture to own, wet or dry.
inline WetPaintRecord* WetRecord(bool dry) {
  auto* record = new WetPaintRecord;
  record->dry = dry ? 1 : 0;
  return record;
}

class RowCompositingTest : public tiletest::TileStoreTest {
 protected:
  void SetUp() override {
    TileStoreTest::SetUp();
    document.emplace();
    reset_document_seams_for_tests();
    reset_wet_depth_rows_for_tests();
    ResetCompositeState();
    Renderer::reset_call_counts_for_tests();
    fakes.install();
    ASSERT_EQ(alloc_composite_buffers(), 1);
    install_document_services();
  }
  void TearDown() override {
    doc_ref().doc->emap = nullptr;
    reset_document_seams_for_tests();
    reset_wet_depth_rows_for_tests();
    reset_floater_geometry_for_tests();
    document.reset();  // its planes go before the tile store
    TileStoreTest::TearDown();
  }

  static void Plane(TilePictureRef& ref, int w, int h, uint32_t fill) {
    ASSERT_TRUE(ref.Create(nullptr, int16_t(w), int16_t(h), int32_t(fill), kPixelARGB, 0, 0, 0));
    ASSERT_TRUE(ref.IsValid());
  }
  static void Put(TilePictureRef& ref, int y, int x, const Row& v) {
    ASSERT_TRUE(
        PutPictureRow(ref.GetPicture(), int16_t(y), int16_t(x), int16_t(v.size()), v.data()));
  }

  // A document w x h whose own pixels are `base`.
  canvas* Doc(int w, int h, uint32_t base) {
    doc_ref().doc->width = int16_t(w);
    doc_ref().doc->height = int16_t(h);
    doctest::set_bounds(doc_ref().doc, 0, 0, h, w);
    Plane(doc_ref().doc->colour_plane, w, h, base);
    return doc_ref().doc;
  }
  // A pixel layer over canvas columns left .. right - 1, rows top .. bottom
  // - 1, its planes exactly its bounds.
  layer* Layer(cruiser_group* parent, int top, int left, int bottom, int right, uint32_t fill) {
    layer* l = doctest::add_layer(parent, "L");
    doctest::set_bounds(l, top, left, bottom, right);
    l->origin_h = int16_t(left);
    l->origin_v = int16_t(top);
    l->width = int16_t(right - left);
    l->height = int16_t(bottom - top);
    Plane(l->colour_plane, right - left, bottom - top, fill);
    return l;
  }

  Row Composite(int y, int x, int n, bool skip = false, bool keep = false, bool opaque = false) {
    Row r(size_t(n), 0x12345678);
    composite_layer_row(doc_ref().doc, int16_t(y), int16_t(x), int16_t(n), r.data(), skip, keep,
                        opaque);
    return r;
  }

  std::optional<doctest::Document> document;
  doctest::Document& doc_ref() { return *document; }
  Fakes fakes;
};

}  // namespace comptest
