// The paint under a layer as a dab on it sees it: everything below the layer
// with the layer's own row composited over it, and the layer's row itself.
#include "app/document/compositing/UnderLayerRows.h"

#include "app/document/compositing_fixture.h"

namespace underlayerrowstest {

using namespace comptest;

TEST_F(RowCompositingTest, UnderLayerRowIsTheCompositeBelowWithTheLayerOver) {
  Doc(12, 4, 0x00FFFFFF);
  Layer(doc_ref().doc, 0, 0, 4, 6, 0x00FF0000);                // red below, columns 0..5
  layer* top = Layer(doc_ref().doc, 0, 4, 4, 12, 0xFF000000);  // transparent, from column 4
  Put(top->colour_plane, 2, 1, {0x000000FF});     // one opaque blue pixel at canvas column 5
  Layer(doc_ref().doc, 0, 0, 4, 12, 0x0000FF00);  // green above: not under the layer
  Row composite(4, 0x12345678), own(4, 0x12345678);
  // Layer columns 0..3 of row 2 are canvas columns 4..7.
  composite_under_layer_row(doc_ref().doc, top, 2, 0, 4, composite.data(), own.data());
  EXPECT_EQ(own, (Row{0xFF000000, 0x000000FF, 0xFF000000, 0xFF000000}));
  EXPECT_EQ(composite, (Row{0x00FF0000, 0x000000FF, 0x00FFFFFF, 0x00FFFFFF}));
  // The canvas itself reads its own row; bad arguments write nothing.
  Row base(3, 0);
  composite_under_layer_row(doc_ref().doc, doc_ref().doc, 1, 0, 3, base.data(), own.data());
  EXPECT_EQ(base, Row(3, 0x00FFFFFF));
  Row untouched(2, 7);
  composite_under_layer_row(doc_ref().doc, top, 1, 0, 0, untouched.data(), untouched.data());
  composite_under_layer_row(nullptr, top, 1, 0, 2, untouched.data(), untouched.data());
  EXPECT_EQ(untouched, Row(2, 7));
}

}  // namespace underlayerrowstest
