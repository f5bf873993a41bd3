// The paint layer of PaintLayerTest with what every bristle model needs: the
// shipped bristle pattern, an engine context with a fixed seed and colour,
// and a 10-pixel variant with the angle animator off.
#pragma once

#include <string>
#include <vector>

#include "BrushEngine/BrushEngineStartup.h"
#include "BrushEngine/host/StrokeRecords.h"
#include "BrushEngine/paint_layer_fixture.h"
#include "foundation/TVXStringUTF8.h"
#include "foundation/VXResourceFiles.h"
#include "rip/Random.h"
#include "support/shipped_resources.h"
#include "support/test_env.h"

namespace enginetest {

class BristleModelTest : public PaintLayerTest {
 protected:
  void SetUp() override {
    PaintLayerTest::SetUp();
    const ResFileRefNum shipped = bwtest::OpenShippedResourceFile();
    ASSERT_GT(shipped, 0);
    ASSERT_EQ(load_static_bristle_pattern(shipped), 1);
    init_engine_context(&context_);
    context_.random->Reseed(4711);
    context_.colour = 0x00802010;
    random_state_a = {12345, 1};
    v().radius = 10.0f;
    v().min_radius_fraction = 0.5f;
    v().feature_size = 2.0f;
    v().opacity = 1.0f;
    v().angle_animator = 1;  // None
  }
  void TearDown() override {
    delete context_.random;
    context_.random = nullptr;
    PaintLayerTest::TearDown();
  }
  brush_variant& v() { return host_.variant; }
  // A full-pressure point; tilt in fractions of a quarter turn, bearing in
  // fractions of a turn.
  static stroke_point Point(float x, float y, float tilt = 0.0f, float bearing = 0.0f) {
    stroke_point p;
    p.x = int32_t(x * 65536.0f);
    p.y = int32_t(y * 65536.0f);
    p.pressure = 0x10000;
    p.tilt = int32_t(tilt * 65536.0f);
    p.bearing = int32_t(bearing * 65536.0f);
    return p;
  }
  // Paints the whole 500x300 colour plane with `word`.
  void Fill(uint32_t word) {
    const std::vector<uint32_t> row(500, word);
    for (int16_t y = 0; y < 300; ++y) ASSERT_TRUE(PutPictureRow(Colour(), y, 0, 500, row.data()));
  }
  // The whole 500x300 colour plane, row by row.
  std::vector<uint32_t> Picture() {
    std::vector<uint32_t> out(size_t(500) * 300);
    for (int16_t y = 0; y < 300; ++y)
      GetPictureRow(Colour(), y, 0, 500, out.data() + size_t(y) * 500);
    return out;
  }

  engine_context context_;
};

}  // namespace enginetest
