// A host for the engine tests: the globals the engine reads and writes, the
// callbacks it calls (recording alerts), installed as the engine's tables.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "BrushEngine/BrushEngineStartup.h"
#include "BrushEngine/dabs/PaintTargets.h"
#include "BrushEngine/dabs/PenMaker.h"
#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/host/EngineState.h"
#include "BrushEngine/merge/MaskModes.h"

namespace enginetest {

struct FakeHost {
  brush_variant variant;
  brush_variant* variant_ptr = &variant;
  brush_variant built;
  dab_state dab{};
  int16_t size_count = 0, angle_count = 0, squeeze_count = 0, pen_count = 0;
  int16_t pen_height = 0, pen_width = 0;
  QDRect pen_bounds{};
  void** pen_table = nullptr;
  int16_t captured_height = 0, captured_width = 0;
  int16_t prefs_file = 0, app_file = 0;
  EnginePixel current_colour = 0;
  dab_proc_t dab_proc = nullptr;

  engine_host_globals globals{};
  engine_host_callbacks callbacks{};

  static inline std::vector<int16_t> alerts;
  static inline int clear_mixer_calls = 0;

  FakeHost() {
    alerts.clear();
    clear_mixer_calls = 0;
    variant.radius = 4.0f;
    variant.min_radius_fraction = 1.0f;
    variant.radius_log = 1.01f;
    variant.thinness = 1.0f;
    variant.profile = 1;
    globals.current_variant = &variant_ptr;
    globals.built_variant = &built;
    globals.dab_state_holder = &dab;
    globals.pen_size_count = &size_count;
    globals.pen_angle_count = &angle_count;
    globals.pen_squeeze_count = &squeeze_count;
    globals.pen_count = &pen_count;
    globals.pen_height = &pen_height;
    globals.pen_width = &pen_width;
    globals.pen_bounds = &pen_bounds;
    globals.pen_table = &pen_table;
    globals.captured_dab_height = &captured_height;
    globals.captured_dab_width = &captured_width;
    globals.prefs_resource_file = &prefs_file;
    globals.app_resource_file = &app_file;
    globals.current_colour = &current_colour;
    globals.dab_proc = &dab_proc;
    callbacks.show_alert = [](int16_t n) { alerts.push_back(n); };
    callbacks.clear_mixer_brush_colours = [] { ++clear_mixer_calls; };
  }

  void Install() { ASSERT_TRUE(install_engine_host_tables(&globals, &callbacks)); }
};

// Resets every engine singleton the tests touch.
inline void ResetEngine() {
  reset_pen_maker_for_tests();
  reset_engine_startup_for_tests();
  reset_colour_ramp_for_tests();
  engine_state().reset_for_tests();
}

}  // namespace enginetest
