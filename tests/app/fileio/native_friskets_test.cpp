#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/selection/Frisket.h"
#include "app/document/selection/FrisketGeometry.h"
#include "app/fileio/NativeDocument.h"
#include "app/fileio/fileio_wiring.h"
#include "platform/os/seams.h"

// A layer's friskets go into its section of a native document and come back
// with their points and names.
TEST(NativeDocumentFriskets, LayerFrisketsComeBack) {
  reset_fileio_for_tests();
  std::unique_ptr<canvas, void (*)(canvas*)> c(NewPicture(40, 40, "f", 0, false),
                                               [](canvas* p) { release_picture(p); });
  layer* l = new_layer_for_rect(c.get(), QDRect{5, 5, 30, 30}, 0);
  l->bounds = QDRect{5, 5, 30, 30};
  l->masking_options[1] = 1;
  append_child(c.get(), l);
  const LongPoint pts[5] = {{6 << 16, 6 << 16},
                            {20 << 16, 6 << 16},
                            {20 << 16, 20 << 16},
                            {6 << 16, 20 << 16},
                            {6 << 16, 6 << 16}};
  ASSERT_NE(add_outline_frisket(l, pts, "Outline"), nullptr);

  std::stringstream out(std::ios::in | std::ios::out | std::ios::binary);
  ASSERT_EQ(bw::fileio::WriteRiffDocument(&out, c.get(), true, false), 0);
  std::istringstream in(out.str(), std::ios::binary);
  std::unique_ptr<canvas, void (*)(canvas*)> back(bw::fileio::ReadRiffDocument(&in, "f", {}),
                                                  [](canvas* p) { release_picture(p); });
  ASSERT_NE(back, nullptr);
  auto* l2 = dynamic_cast<layer*>(first_child(back.get()));
  ASSERT_NE(l2, nullptr);
  EXPECT_EQ(l2->masking_options[1], 1);
  ASSERT_FALSE(list_is_empty(&l2->friskets));
  const frisket* f = frisket_of(l2->friskets.next);
  EXPECT_EQ(f->name, TVXStringUTF8("Outline"));
  EXPECT_EQ(f->point_count, 4);
  EXPECT_EQ(f->points[2].x, 20 << 16);
}
