// The start-up wiring root leaves no seam of a built owner unset.
#include "BrushEngine/Source/BrushEngineStartup.h"
#include "BrushEngine/Source/EngineState.h"
#include "BrushEngine/Source/TexturedTriangles.h"
#include "app/document/compositing/ThreadScratch.h"
#include "app/document/model/DocumentDataSources.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/seams/FileSeams.h"
#include "app/document/seams/FormatSeams.h"
#include "app/document/seams/WetMediaSeams.h"
#include "app/fileio/FormatHooks.h"
#include "platform/seams.h"
#include "rip/SubpixelSampling.h"
#include "rip/Tiles.h"
#include "support/test_env.h"
#include "support/wired_process.h"

#include <gtest/gtest.h>

#include "app/menus/CommandTable.h"

#include <algorithm>
#include <cstring>
#include <sstream>

namespace {

TEST(Wiring, EveryTableOfAWiredOwnerIsInstalledCompletely) {
  bwtest::WireProcess();
  for (const auto& gap : bw::seams::seam_report()) {
    std::ostringstream members;
    for (const auto& m : gap.unset) members << ' ' << m;
    if (gap.owner_wired) {
      ADD_FAILURE() << gap.table << " (installed by " << gap.owner
                    << ") leaves unset:" << members.str();
    } else {
      // An owner not built yet: listed for the reader of the test log.
      std::printf("waiting for %s: %s:%s\n", gap.owner.c_str(), gap.table.c_str(),
                  members.str().c_str());
    }
  }
}

// The tables the areas below the shell declare are registered with the owner
// that installs them, and the areas that provide services say so.
TEST(Wiring, EveryDeclaredTableIsRegisteredWithItsOwner) {
  bwtest::WireProcess();
  struct Expected {
    const char* table;
    const char* owner;
  };
  const Expected expected[] = {
      {"LocalizationServices", "services"},
      {"GlyphOutlineServices", "text"},
      {"MemoryServices", "appcore"},
      {"FormatterServices", "framework"},
      {"MenuCommandServices", "menus"},
      {"ToolDoubleClickServices", "tools"},
      {"LegacyDataSourceIdServices", "services"},
      {"KeyModifierServices", "framework"},
      {"ShapeHitServices", "shapes"},
      {"EditAreaServices", "views"},
      {"brush_factory_services", "brushes"},
      {"stroke_core_services", "brushengine"},
      {"dab_path_services", "brushengine"},
      {"colour_merge_procedures", "brushengine"},
      {"clone_quad_services", "brushes"},
      {"per_point_services", "brushes"},
      {"LayerUnderServices", "brushengine"},
      {"channel_kind_services", "selection"},
      {"paint_target_services", "selection"},
      {"nozzle_services", "selection"},
      {"pen_maker_host_services", "appcore"},
      {"ToolViewServices", "views"},
      {"ServicesToolServices", "tools"},
      {"ToolMouseOverServices", "macwidgets"},
      {"DocumentToolServices", "tools"},
      {"DisplayToolServices", "tools"},
      {"FeatureSwitchServices", "shell"},
      {"ShellAlertServices", "shell"},
      {"ShellScriptServices", "shell"},
      {"ShellViewServices", "views"},
      {"ShellMenuServices", "menus"},
      {"ImageFormatServices", "formats"},
      {"ShellPlaceServices", "fileio"},
      {"ShellWelcomeServices", "views"},
  };
  const auto& seams = bw::seams::registered_seams();
  for (const auto& e : expected) {
    auto it = std::find_if(seams.begin(), seams.end(),
                           [&](const auto& s) { return !std::strcmp(s.table, e.table); });
    if (it == seams.end()) {
      ADD_FAILURE() << e.table << " is not registered";
      continue;
    }
    EXPECT_STREQ(it->owner, e.owner) << e.table;
  }
  for (const char* area : {"platform", "foundation", "databinding", "rip", "services", "document",
                           "brushengine", "wetmedia"})
    EXPECT_TRUE(bw::seams::owner_wired(area)) << area;
}

// Start-up work that the wiring root does besides seams.
// A document made in one test leaves the per-thread scratch tiles behind.
// The reset between tests gives them back before the tile store goes; a
// test that resets the tile store itself leaves them stale, and they are
// then forgotten rather than given back to a store that no longer has them.
TEST(Wiring, ScratchTilesNeverOutliveTheirTileStore) {
  for (bool store_reset_first : {false, true}) {
    canvas* c = NewPicture(64, 64, "/docs/art/test.rif", 0xFFFFFFFF, false);
    ASSERT_NE(c, nullptr);
    release_picture(c);
    if (store_reset_first) {
      reset_tile_store_for_tests();
      EXPECT_EQ(get_thread_scratch_entry(&picture_thread_scratch()), nullptr);
    }
    bwtest::reset_linked_areas_for_tests();
  }
  free_thread_scratch();  // as the quit teardown does
}

TEST(Wiring, StartUpBuildsTheCubicWeightsTheSamplersRead) {
  bwtest::WireProcess();
  const float* table = GetCubicWeightTable();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table[1], 1.0f);  // t = 0 takes the centre tap alone
}

// The brush engine's host tables are filled once at start-up: the variables
// with their start values, the document's callbacks, the pigment tables and
// the animators of the stroke routines.
TEST(Wiring, StartUpInstallsTheEngineHostTables) {
  bwtest::WireProcess();
  const engine_painting_state& e = engine_state();
  ASSERT_TRUE(e.tables_installed);
  ASSERT_NE(e.globals.default_velocity_power, nullptr);
  EXPECT_EQ(*e.globals.default_velocity_power, 0x16384);
  EXPECT_EQ(*e.globals.default_velocity_scale, 4 * 65536);
  EXPECT_EQ(*e.globals.dab_radius, 20 * 65536);
  EXPECT_EQ(*e.globals.grain_range_high, 255);
  EXPECT_EQ(*e.globals.stroke_angle, 0x640000);
  ASSERT_NE(e.dab, nullptr);
  EXPECT_NE(e.dab->density_table, nullptr);
  EXPECT_NE(e.dab->absorption_table, nullptr);
  EXPECT_NE(e.callbacks.get_composite_pixel_avg, nullptr);
  EXPECT_NE(e.callbacks.save_tile_for_undo, nullptr);
  EXPECT_NE(current_per_point_services().evaluate_animator, nullptr);
}

// The brush models and the watercolour layer reach the engine's brush table
// and the document's layer copies through hooks start-up installs.
TEST(Wiring, StartUpInstallsTheBristleBrushAndTheWatercolourLayer) {
  bwtest::WireProcess();
  EXPECT_NE(brush_factory_of(BrushModelClass::Bristle), nullptr);
  const DocumentWetMediaServices& wet = document_wet_media_services();
  EXPECT_NE(wet.new_watercolor_layer, nullptr);
  EXPECT_NE(wet.convert_watercolor_layer, nullptr);
  EXPECT_NE(wet.copy_settings, nullptr);
}

// The TIFF reader, writer and probe reach the open and save paths, and the
// clipboard's TIFF flavour its encoder, through hooks start-up installs.
TEST(Wiring, StartUpInstallsTheTiffFormat) {
  bwtest::WireProcess();
  EXPECT_TRUE(unset_members(image_format_services()).empty());
  EXPECT_NE(document_format_services().encode_native_picture, nullptr);
  // Page Setup and Print reach the print command from the command table.
  for (const char* key : {"MenuFile|Page_Setup", "MenuFile|Print"}) {
    const Quarn::Brushwerk::Menus::CommandRecord* r =
        Quarn::Brushwerk::Menus::find_command_record(key);
    ASSERT_NE(r, nullptr) << key;
    EXPECT_TRUE(bool(r->handler)) << key;
    EXPECT_GE(r->command, 0) << key;
  }
}

}  // namespace

// The changed state that the commands mark is installed.
TEST(Wiring, TheChangedStateIsInstalledBesideTheDocumentFiles) {
  bwtest::WireProcess();
  EXPECT_NE(nullptr, document_file_services().mark_document_changed);
}
