// The engine's row-compositing entries from the colour code: which pixels
// each leaves alone, that they keep the destination's top byte, and that
// they stay in the engine's table however often the tables are rebuilt.
#include "app/colour/ColorSetEngineCallbacks.h"

#include <gtest/gtest.h>

#include <vector>

#include "BrushEngine/EngineHost.h"
#include "rip/RIPGlobals.h"

namespace color_set_engine_callbacks_test {
namespace {

using Kernel = void (*)(uint32_t*, const uint32_t*, int32_t);

// Destination pixels: opaque red, half-transparent green, fully transparent
// blue; the source is opaque white.
std::vector<uint32_t> run(Kernel kernel) {
  std::vector<uint32_t> destination = {0x00FF0000u, 0x8000FF00u, 0xFF0000FFu};
  const std::vector<uint32_t> source(destination.size(), 0x00FFFFFFu);
  kernel(destination.data(), source.data(), int32_t(destination.size()));
  return destination;
}

TEST(ColourEngineCallbacks, EachEntryPaintsWhereItsWeightSays) {
  GetRIPGlobals()->opacity = 0xFFFF;
  struct Case {
    const char* entry;
    Kernel kernel;
    bool opaque_changes, transparent_changes;
  };
  const Case cases[] = {
      {"8 normal", &colour_composite_normal_opaque, true, true},
      {"9 behind", &colour_composite_behind, false, true},
      {"10 over paint", &colour_composite_over_paint, true, false},
      {"11 normal at o", &colour_composite_normal, true, true},
      {"12 behind at o", &colour_composite_behind_opacity, false, true},
      {"13 over paint at o", &colour_composite_over_paint_opacity, true, false},
  };
  for (const Case& c : cases) {
    const std::vector<uint32_t> out = run(c.kernel);
    EXPECT_EQ(out[0] != 0x00FF0000u, c.opaque_changes) << c.entry;
    EXPECT_EQ(out[2] != 0xFF0000FFu, c.transparent_changes) << c.entry;
    // The top bytes stay.
    EXPECT_EQ(out[0] >> 24, 0x00u) << c.entry;
    EXPECT_EQ(out[1] >> 24, 0x80u) << c.entry;
    EXPECT_EQ(out[2] >> 24, 0xFFu) << c.entry;
  }
  // Full-opacity white over an opaque pixel is white.
  EXPECT_EQ(run(&colour_composite_normal_opaque)[0], 0x00FFFFFFu);
}

TEST(ColourEngineCallbacks, ZeroOpacityLeavesTheOpacityEntriesIdle) {
  GetRIPGlobals()->opacity = 0;
  for (Kernel k : {&colour_composite_normal, &colour_composite_behind_opacity,
                   &colour_composite_over_paint_opacity}) {
    const std::vector<uint32_t> out = run(k);
    EXPECT_EQ(out, (std::vector<uint32_t>{0x00FF0000u, 0x8000FF00u, 0xFF0000FFu}));
  }
  GetRIPGlobals()->opacity = 0xFFFF;
}

TEST(ColourEngineCallbacks, SurviveTheTablesBeingBuiltAgain) {
  reset_engine_host_for_tests();
  register_engine_globals();
  register_color_set_engine_callbacks();  // after: fills the installed table
  EXPECT_EQ(engine_state().callbacks.convert_row_9, &colour_composite_behind);
  register_engine_globals();  // a rebuild keeps the provider's entries
  const engine_host_callbacks& cb = engine_state().callbacks;
  EXPECT_EQ(cb.convert_row_8, &colour_composite_normal_opaque);
  EXPECT_EQ(cb.row_kernel, &colour_composite_behind_opacity);
  EXPECT_EQ(cb.convert_row_13, &colour_composite_over_paint_opacity);
  EXPECT_EQ(cb.clear_mixer_brush_colours, &forget_mixer_brush_colours);
  reset_engine_host_for_tests();
}

}  // namespace
}  // namespace color_set_engine_callbacks_test
