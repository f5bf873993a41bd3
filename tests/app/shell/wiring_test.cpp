// The start-up wiring root leaves no seam of a built owner unset.
#include "BrushEngine/BrushEngineStartup.h"
#include "BrushEngine/EngineHost.h"
#include "BrushEngine/host/EngineState.h"
#include "BrushEngine/models/BrushModelRegistry.h"
#include "BrushEngine/models/TexturedTriangles.h"
#include "app/databinding/DataSource.h"
#include "app/databinding/DataSourceRegistry.h"
#include "app/databinding/FeatureSwitches.h"
#include "app/databinding/FileTypes.h"
#include "app/databinding/Formatters.h"
#include "app/databinding/SharedNames.h"
#include "app/document/compositing/ThreadScratch.h"
#include "app/document/model/DocumentDataSources.h"
#include "app/document/model/FloaterKinds.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/render/ViewDraw.h"
#include "app/document/seams/FormatSeams.h"
#include "app/document/seams/WetMediaSeams.h"
#include "app/document/view/EditArea.h"
#include "app/fileio/FileHelpers.h"
#include "app/fileio/OpenImage.h"
#include "app/formats/registry/FormatRegistry.h"
#include "app/wetmedia/LiquidInkLayer.h"
#include "platform/os/printing.h"
#include "platform/os/seams.h"
#include "rip/SubpixelSampling.h"
#include "rip/Tiles.h"
#include "support/test_env.h"
#include "support/wired_process.h"

#include <gtest/gtest.h>

#include "app/menus/CommandTable.h"
#include "app/services/Status.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <typeinfo>

namespace {

TEST(Wiring, EveryTableOfABuiltOwnerIsInstalledCompletely) {
  bwtest::WireProcess();
  for (const auto& gap : bw::seams::seam_report()) {
    std::ostringstream members;
    for (const auto& m : gap.unset) members << ' ' << m;
    if (gap.owner_built) {
      ADD_FAILURE() << gap.table << " (installed by " << gap.owner
                    << ") leaves unset:" << members.str();
    } else {
      // An owner not built yet: listed for the reader of the test log.
      std::printf("waiting for %s: %s:%s\n", gap.owner.c_str(), gap.table.c_str(),
                  members.str().c_str());
    }
  }
}

// Each table is filled by one install of its owner's wiring: a second one
// would make the result depend on the order of the installs.
TEST(Wiring, EveryTableIsInstalledOnce) {
  bw::seams::reset_seams_for_tests();
  bwtest::WireProcess();
  for (const auto& seam : bw::seams::registered_seams())
    EXPECT_LE(bw::seams::times_installed(seam.clear), 1u) << seam.table;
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
      {"LocalizationServices", "services"},       {"GlyphOutlineServices", "text"},
      {"FormatterServices", "services"},          {"MenuCommandServices", "menus"},
      {"ToolDoubleClickServices", "tools"},       {"LegacyDataSourceIdServices", "services"},
      {"pen_maker_host_services", "brushes"},     {"ToolViewServices", "views"},
      {"ServicesToolServices", "tools"},          {"DocumentToolServices", "tools"},
      {"DisplayToolServices", "tools"},           {"DocumentQuickDrawServices", "formats"},
      {"DocumentWindowScriptServices", "fileio"}, {"DocumentWindowServices", "views"},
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
  // Which owners must be complete follows the folders: an area with code
  // of its own is built, one with at most its wiring is not.
  for (const char* area : {"os",
                           "toolbox",
                           "display",
                           "foundation",
                           "databinding",
                           "rip",
                           "services",
                           "document",
                           "brushengine",
                           "formats",
                           "wetmedia",
                           "brushes",
                           "tools",
                           "fileio",
                           "text",
                           "shapes",
                           "views",
                           "colour",
                           "colourmanagement",
                           "shell",
                           "documentrender",
                           "selection",
                           "sketchpad"})
    EXPECT_TRUE(bw::seams::area_built(area)) << area;
  EXPECT_FALSE(bw::seams::area_built("pluginsbuiltin"));
}

// An owner's name that is no area would pass as "not built" for ever: every
// owner is an area the build defines.
TEST(Wiring, EveryOwnerIsAnAreaOfTheBuild) {
  bwtest::WireProcess();
  std::set<std::string> areas;
  std::istringstream cmake(bwtest::ReadFileBytes(bwtest::SourceDir() / "CMakeLists.txt"));
  for (std::string line; std::getline(cmake, line);) {
    if (line.rfind("bw_area(", 0) != 0) continue;
    std::istringstream words(line.substr(8));
    std::string name;
    words >> name;
    areas.insert(name);
  }
  ASSERT_GT(areas.size(), 20u);
  for (const auto& seam : bw::seams::registered_seams())
    EXPECT_TRUE(areas.count(seam.owner)) << seam.table << " names owner " << seam.owner;
}

// The start-up trace names what waits for owners not built, under the
// wiring line.
TEST(Wiring, TheWaitingLineCountsTheMembersOfOwnersNotBuilt) {
  bwtest::WireProcess();
  size_t members = 0;
  std::set<std::string> owners;
  for (const auto& gap : bw::seams::seam_report()) {
    if (gap.owner_built) continue;
    members += gap.unset.size();
    owners.insert(gap.owner);
  }
  const std::string line = bw::seams::waiting_summary();
  if (members == 0) {
    EXPECT_EQ(line, "waiting: none");
    return;
  }
  const std::string head = "waiting: " + std::to_string(members) + " members of " +
                           std::to_string(owners.size()) + " owners not built: ";
  EXPECT_EQ(line.rfind(head, 0), 0u) << line;
  for (const auto& owner : owners) EXPECT_NE(line.find(owner + " ("), std::string::npos) << owner;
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
// with their start values, the document's callbacks and the pigment tables.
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
}

// Every host callback and slot the engine reads is filled after start-up
// when the area that answers it is built: a null entry of a built owner is a
// call that quietly does nothing. Owner "" is an entry the engine never
// calls (or a slot start-up leaves empty by design). The entries of built
// owners whose answer is not written yet are listed with the file their
// owner's code for it would go beside (or, where the answer is written but
// filling it would repaint reference strokes, with the answer's name); they
// are printed, and fail once filled so that the list stays true.
struct HostEntry {
  int index;
  const char* owner;
  const char* left = nullptr;  // not answered yet although the owner is built
};

// One entry a line, so that an owner changes one line.
// clang-format off
constexpr HostEntry kHostCallbacks[] = {
    {0, "document"},
    {1, "document"},
    {2, "document"},
    {3, "document"},
    {4, "document"},
    {5, "document"},
    {6, "document"},
    {7, "effectsdialogs"},  // the clone-source marker
    {8, ""},           // 8-13: the row conversion kernels have no caller
    {9, ""},
    {10, ""},
    {11, ""},
    {12, ""},
    {13, ""},
    {14, "document"},
    {15, "document"},
    {16, "document"},
    {17, "document"},
    {18, "document"},
    {19, "document"},
    {20, "document"},
    {21, "document"},
    {22, "document"},
    {23, "document"},
    {24, ""},
    {25, "document"},
    {26, "document"},
    {27, "document"},
    {28, ""},
    {29, "document"},
    {30, "document"},
    {31, ""},
    {32, "document"},
    {33, "document"},
    {34, "document"},
    {35, "document"},
    {36, "document"},
    {37, "document"},
    {38, ""},  // the view's debug drawing: the program has no debug services
    {39, "document"},
    {40, "document"},
    {41, "document"},
    {42, "document"},
    {43, "document"},
    {44, "effectsdialogs"},  // the clone start
    {45, "document"},
    {46, "tools"},
    {47, "materials"},  // the gradient's colours
    {48, "brushes"},
    {49, "document"},
    {50, "document"},
    {51, ""},
    {52, "document"},
    {53, "document"},
    {54, "brushes"},
    {55, "document"},
    {56, "tools"},
    {57, "document"},
    {58, "materialspaper"},  // the paper's grain rows
    {59, "materialspaper"},  // the paper's directional grain
    {60, "document"},
    {61, ""},
    {62, "document"},
    {63, "colour"},  // the printable colours
    {64, "tools"},
    {65, "colour"},  // 65-70: the colour mixer
    {66, "colour"},
    {67, "colour"},
    {68, "colour"},
    {69, "colour"},
    {70, "colour"},
    {71, "rip"},
    {72, "tools"},  // the stroke's display update
    {73, "tools"},
    {74, "tools"},
    {75, "brushes"},  // the largest brush radius, a default of the bundle
    {76, "wetmedia"},
    {77, "wetmedia"},
    {78, "wetmedia"},
    {79, "wetmedia"},
    {80, "wetmedia"},
    {81, "wetmedia"},
    {82, "document"},
    {83, ""},
};
// clang-format on
static_assert(std::size(kHostCallbacks) == kEngineHostCallbackCount);

// The host variables of the slots live in the engine's host store; slots 0,
// 1 and 41 are never filled, 53 and 56 are the engine's own start-up's.
constexpr int kSlotsLeftEmpty[] = {0, 1, 41, 53, 56};

TEST(Wiring, StartUpFillsEveryHostCallbackAndSlotOfABuiltOwner) {
  bwtest::WireProcess();
  const engine_painting_state& e = engine_state();
  ASSERT_TRUE(e.tables_installed);
  void (*callbacks[kEngineHostCallbackCount])();
  std::memcpy(callbacks, &e.callbacks, sizeof callbacks);
  for (size_t i = 0; i < std::size(kHostCallbacks); ++i) {
    const HostEntry& entry = kHostCallbacks[i];
    ASSERT_EQ(entry.index, int(i));
    const bool filled = callbacks[i] != nullptr;
    if (*entry.owner == '\0') continue;
    if (!bw::seams::area_built(entry.owner)) {
      if (!filled) std::printf("host callback %d waiting for %s\n", entry.index, entry.owner);
      continue;
    }
    if (entry.left != nullptr) {
      EXPECT_FALSE(filled) << "host callback " << entry.index << " is filled now: drop its note";
      if (!filled)
        std::printf("host callback %d left to %s: %s\n", entry.index, entry.owner, entry.left);
      continue;
    }
    EXPECT_TRUE(filled) << "host callback " << entry.index << " of " << entry.owner;
  }
  void* slots[kEngineHostGlobalCount];
  std::memcpy(slots, &e.globals, sizeof slots);
  for (int i = 0; i < kEngineHostGlobalCount; ++i) {
    const bool empty = std::find(std::begin(kSlotsLeftEmpty), std::end(kSlotsLeftEmpty), i) !=
                       std::end(kSlotsLeftEmpty);
    EXPECT_EQ(slots[i] == nullptr, empty) << "host slot " << i;
  }
}

// What start-up hands the engine answers as its owners do: the liquid-ink
// buffers of a thread with their sizes, the clone sampling's four pixels
// and their blend, and the plug-ins' update rectangles queued for the
// stroke's view.
TEST(Wiring, TheEnginesBufferSamplingAndViewCallbacksReachTheirOwners) {
  bwtest::WireProcess();
  const engine_host_callbacks& cb = engine_state().callbacks;
  ASSERT_TRUE(ensure_liquid_ink_buffers(300).ok());
  EXPECT_EQ(cb.thread_row_cursor_storage(0), liquid_ink_row_buffer(0, 0));
  EXPECT_EQ(cb.thread_mask_row_buffer(0), liquid_ink_row_buffer(1, 0));
  EXPECT_NE(cb.thread_row_cursor_storage(0), cb.thread_mask_row_buffer(0));
  EXPECT_GE(cb.thread_row_cursor_capacity(), 300);
  EXPECT_EQ(cb.mask_row_buffer_capacity(), cb.thread_row_cursor_capacity());
  EXPECT_EQ(cb.thread_scratch_area(0), liquid_ink_scratch_area(0));
  EXPECT_EQ(cb.scratch_area_capacity(), kInkScratchEntries);
  EXPECT_EQ(cb.thread_scratch_area(-1), nullptr);

  canvas* doc = NewPicture(64, 64, "updates", 0x00FFFFFF, false);
  ASSERT_NE(doc, nullptr);
  // Between the centres of two pixels the clone sampling takes both and
  // blends them: each channel lies strictly between theirs.
  const uint32_t pair[2] = {0x00000000, 0x00FE80FE};
  ASSERT_TRUE(WritePictureRow(doc->colour_plane.GetPicture(), 3, 2, 2, pair));
  ASSERT_TRUE(WritePictureRow(doc->colour_plane.GetPicture(), 4, 2, 2, pair));
  EnginePixel top[2] = {}, bottom[2] = {};
  uint16_t fx = 0, fy = 0;
  cb.fetch_sample_quad(doc, 0, 3 << 16, (3 << 16) + 0x8000, top, bottom, &fx, &fy, 0, 0);
  EXPECT_EQ(top[0], 0u);
  EXPECT_EQ(top[1], 0x00FE80FEu);
  EXPECT_EQ(bottom[1], 0x00FE80FEu);
  const EnginePixel blend = cb.blend_sample_quad(top, bottom, fx, fy);
  for (int shift : {16, 8, 0}) {
    const uint32_t got = (blend >> shift) & 0xFF, right = (pair[1] >> shift) & 0xFF;
    EXPECT_GT(got, 0u) << shift;
    EXPECT_LT(got, right) << shift;
  }
  // The bristles' pick-up and the soft drops read the same point the same
  // way; a plane the picture lacks gives nothing and leaves the pixel.
  EXPECT_EQ(cb.sample_layer_pixel(doc, 3 << 16, (3 << 16) + 0x8000), blend);
  EnginePixel sampled = 0;
  ASSERT_TRUE(cb.sample_plane_pixel(doc, 0, &sampled, 3 << 16, (3 << 16) + 0x8000));
  EXPECT_EQ(sampled, blend);
  sampled = 0x12345678;
  EXPECT_FALSE(cb.sample_plane_pixel(doc, 4, &sampled, 3 << 16, 3 << 16));
  EXPECT_EQ(sampled, 0x12345678u);
  EditArea area{};
  doc->edit_area = &area;
  engine_host_store().stroke_canvas = doc;
  reset_pending_view_updates_for_tests();
  set_auto_painting_active(true);  // queued, not drawn
  const QDRect painted{4, 5, 10, 12};
  cb.add_view_update_rect(&painted);
  ASSERT_EQ(pending_view_updates().rects.size(), 1u);
  EXPECT_EQ(pending_view_updates().rects[0].left, 5);
  EXPECT_EQ(pending_view_updates().rects[0].bottom, 10);
  engine_host_store().stroke_canvas = nullptr;
  cb.add_view_update_rect(&painted);  // no stroke: nothing queued
  EXPECT_EQ(pending_view_updates().rects.size(), 1u);
  reset_pending_view_updates_for_tests();
  doc->edit_area = nullptr;
  delete doc;
}

// The brush models and the watercolour layer reach the engine's brush table
// and the document's layer copies through what start-up registers.
TEST(Wiring, StartUpInstallsTheBristleBrushAndTheWatercolourLayer) {
  bwtest::WireProcess();
  EXPECT_NE(brush_model_for_dab_type(5), nullptr);
  EXPECT_NE(document_wet_media_services().new_watercolor_layer, nullptr);
  // The wet layers' kinds are the wet-media area's, not the document's
  // defaults.
  for (int16_t kind : {kFloaterWaterColour, kFloaterLiquidInk})
    EXPECT_NE(typeid(wet_layer_kind(kind)), typeid(WetLayerKind)) << kind;
}

// The shared formatter sources the bound text controls name are registered
// by start-up, not by static initialisation, so a reset registry gets them
// back from the wiring.
TEST(Wiring, StartUpRegistersTheDefaultFormatterSources) {
  namespace db = Quarn::Brushwerk::DataBinding;
  db::reset_data_source_registry_for_tests();
  bwtest::WireProcess();
  for (const std::string* name :
       {&db::kDefaultFloatFormatterSource, &db::kDefaultPathFormatterSource,
        &db::kDefaultStringFormatterSource, &db::kDefaultExpFormatterSource,
        &db::kDefaultPercentFormatterSource, &db::kDefaultDegreeFormatterSource,
        &db::kDefaultPresetFormatterSource}) {
    auto* source = dynamic_cast<db::DataSource<Quarn::Brushwerk::Framework::IDataFormatter*>*>(
        db::GetDataSourceCollection()->Find(*name));
    ASSERT_NE(source, nullptr) << *name;
    EXPECT_NE(source->GetValue(), nullptr) << *name;
  }
}

// Start-up registers every format the open and save paths walk, each as the
// save-format table names its code, with its probe, reader and writer; the
// clipboard's TIFF flavour reaches its encoder.
TEST(Wiring, StartUpRegistersTheFormats) {
  bwtest::WireProcess();
  std::vector<int16_t> codes;
  for (const ImageFormat& f : image_formats()) {
    SCOPED_TRACE(f.name);
    codes.push_back(f.save_format);
    ASSERT_FALSE(f.types.empty());
    ASSERT_FALSE(f.extensions.empty());
    EXPECT_EQ(f.types[0], bw::fileio::file_type_for_save_format(f.save_format));
    EXPECT_EQ(f.extensions[0], bw::fileio::extension_for_save_format(f.save_format));
    EXPECT_STREQ(f.feature_key, bw::fileio::file_type_feature_key(f.types[0]));
    // EPS sets are written, never read.
    EXPECT_EQ(f.probe != nullptr, f.save_format != kSaveEps);
    EXPECT_EQ(f.open != nullptr, f.save_format != kSaveEps);
    EXPECT_NE(f.save, nullptr);
    // What the save path warns about: the native document keeps everything,
    // "psd" the layers, PNG, TIFF and Targa with alpha the transparency of
    // one layer.
    EXPECT_EQ(f.keeps_layers, f.save_format == kSaveNative || f.save_format == kSavePhotoshop);
    EXPECT_EQ(f.keeps_mosaics, f.save_format == kSaveNative);
    EXPECT_EQ(f.keeps_transparency, f.save_format == kSavePng || f.save_format == kSaveTiff ||
                                        f.save_format == kSaveTarga);
  }
  std::sort(codes.begin(), codes.end());
  EXPECT_EQ(codes,
            (std::vector<int16_t>{kSaveNative, kSaveTiff, kSavePng, kSavePhotoshop, kSaveBmp,
                                  kSavePcx, kSaveTarga, kSaveGif, kSaveJpeg, kSaveEps, kSavePict}));
  EXPECT_NE(document_format_services().encode_native_picture, nullptr);
  // Page Setup and Print reach the print command from the command table.
  for (const char* key : {"MenuFile|Page_Setup", "MenuFile|Print"}) {
    const Quarn::Brushwerk::Menus::CommandRecord* r =
        Quarn::Brushwerk::Menus::find_command_record(key);
    ASSERT_NE(r, nullptr) << key;
    EXPECT_TRUE(bool(r->handler)) << key;
    EXPECT_GE(r->command, 0) << key;
  }
  // Print is on with a document only where a print dialog can be shown.
  const Quarn::Brushwerk::Menus::CommandRecord* print =
      Quarn::Brushwerk::Menus::find_command_record("MenuFile|Print");
  ASSERT_TRUE(bool(print->enabler));
  canvas* document = NewPicture(4, 4, nullptr, 0x00FFFFFF, false);
  ASSERT_NE(document, nullptr);
  set_current_picture(document);
  const bw::platform::PrintDialogRunner answer = [](bw::platform::PrintDialogKind,
                                                    bw::platform::PageFormat&,
                                                    bw::platform::PrintSettings&) { return 0; };
  for (const bool runner : {false, true}) {
    bw::platform::SetPrintDialogRunner(runner ? answer : nullptr);
    Quarn::Brushwerk::Menus::CommandEnableRecord r;
    print->enabler(r);
    EXPECT_EQ(r.enable, runner);
  }
  bw::platform::SetPrintDialogRunner(nullptr);
  set_current_picture(nullptr);
  release_picture(document);
}

// The image format rows that say a format is built are the formats start-up
// registers: the full configuration switches on and the save list offers
// exactly the formats that can be written, in code order.
TEST(Wiring, TheBuiltFormatRowsAreTheRegisteredFormats) {
  bwtest::WireProcess();
  namespace db = Quarn::Brushwerk::DataBinding;
  std::vector<int16_t> built;
  for (const db::ImageFormatRow& row : db::image_format_rows()) {
    SCOPED_TRACE(row.name);
    const ImageFormat* format = image_format_for_code(row.save_format);
    EXPECT_EQ(row.built, format != nullptr && format->save != nullptr);
    EXPECT_EQ(row.built, IsFeatureEnabled(row.feature_key));
    if (row.built) built.push_back(row.save_format);
  }
  bw::fileio::build_save_format_list();
  EXPECT_EQ(bw::fileio::save_format_list().codes, built);
}

}  // namespace
