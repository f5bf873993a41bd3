#include "app/brushes/CurrentVariant.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "BrushEngine/EngineHost.h"
#include "BrushEngine/host/BrushVariant.h"
#include "app/brushes/BrushAlerts.h"
#include "app/brushes/BrushControlPredicates.h"
#include "app/brushes/BrushLibrary.h"
#include "app/brushes/BrushLibraryFolders.h"
#include "app/brushes/BrushPluginRegistry.h"
#include "app/brushes/BrushPublishing.h"
#include "app/brushes/CurrentBrush.h"
#include "app/brushes/VariantFileSeams.h"
#include "app/brushes/VariantFiles.h"
#include "app/brushes/VariantLists.h"
#include "app/brushes/VariantXml.h"
#include "app/formats/OutputTarget.h"
#include "app/formats/jpeg/JpegFiles.h"
#include "app/services/StringTables.h"
#include "brush_tree.h"
#include "foundation/TextEncoding.h"
#include "platform/os/paths.h"
#include "platform/os/save_file.h"
#include "support/app_alerts.h"
#include "support/test_env.h"

namespace {

using brushtest::BrushTree;
using brushtest::record;
namespace fs = std::filesystem;

bool& playing() {
  static bool p = false;
  return p;
}

class CurrentVariant : public BrushTree {
 protected:
  void SetUp() override {
    BrushTree::SetUp();
    // The brush data sources exist from start-up on, before any variant.
    brush_data_sources();
    playing() = false;
    write_variant(app / "Lib" / "Pens" / "Flat.xml", 4.0f);
    write_variant(app / "Lib" / "Pens" / "Round.xml", 8.0f);
    write_variant(app / "Lib" / "Pens" / "Plug.xml", 6.0f, [](brush_variant& v) {
      v.stroke_type = 10;
      v.identifier[0] = 3;
      std::memcpy(v.identifier + 1, "ink", 3);
      v.pen_control_flags = kPenControlPluginBrush;
    });
    write_variant(app / "Lib" / "Pens" / "Own.xml", 5.0f, [](brush_variant& v) {
      v.pen_control_flags = 0x2;  // its own colours
      v.foreground_color = 0x00112233;
      v.background_color = 0x00445566;
    });
    write_variant(app / "Lib" / "Pens" / "Tracked.xml", 4.0f, [](brush_variant& v) {
      v.use_brush_tracking = 1;
      v.brush_tracking_pscale = 0.5f;
      v.brush_tracking_ppower = 1.3f;
    });
    ASSERT_TRUE(open_brush_library_by_name("Lib", false).ok());
    ASSERT_TRUE(select_category_by_name("Pens").ok());
    bw::seams::install(BrushPlaybackServices{[] { return playing(); }});
    record().alerts.clear();
  }
  void TearDown() override {
    bw::seams::install(BrushPlaybackServices{});
    reset_brush_plugin_registry_for_tests();
    bw::platform::set_atomic_write_sync_errno_for_tests(0);
    BrushTree::TearDown();
  }
  int16_t index_of(const std::string& name) {
    const auto& items = get_variant_selector().items();
    for (size_t i = 0; i < items.size(); ++i)
      if (items[i].name == name) return int16_t(i + 1);
    return 0;
  }
  fs::path changed(const std::string& name) {
    return user / "Lib" / "Pens" / ("c_" + name + ".xml");
  }
};

TEST_F(CurrentVariant, OutOfRangeNumbersChangeNothing) {
  ASSERT_TRUE(load_variant_at_index(index_of("Flat")));
  const int16_t before = loaded_variant_number();
  current_brush_variant().radius = 33.0f;
  for (int16_t n : {int16_t(0), int16_t(-1), int16_t(variant_count() + 1)}) {
    EXPECT_FALSE(load_variant_at_index(n)) << n;
    EXPECT_EQ(loaded_variant_number(), before);
    EXPECT_EQ(current_brush_variant().radius, 33.0f);
  }
}

TEST_F(CurrentVariant, LeavingAChangedVariantKeepsItsChanges) {
  ASSERT_TRUE(load_variant_at_index(index_of("Flat")));
  EXPECT_NEAR(current_brush_variant().radius, 4.0f, 1e-3f);
  EXPECT_EQ(loaded_variant_name(), "Flat");
  current_brush_variant().radius = 20.0f;

  ASSERT_TRUE(load_variant_at_index(index_of("Round")));
  ASSERT_TRUE(fs::exists(changed("Flat")));
  EXPECT_NEAR(current_brush_variant().radius, 8.0f, 1e-3f);
  std::string current;
  ASSERT_TRUE(read_category_current_variant("Lib", "Pens", &current));
  EXPECT_EQ(current, "Round");

  // The application copy stays as it was; the next read takes the changed
  // copy of the user location.
  ASSERT_TRUE(load_variant_at_index(index_of("Flat")));
  EXPECT_NEAR(current_brush_variant().radius, 20.0f, 1e-3f);
  brush_variant saved;
  ASSERT_TRUE(open_and_parse_variant("Flat", &saved));
  EXPECT_NEAR(saved.radius, 4.0f, 1e-3f);
}

// A category record read once is known by its file's stamp; a record
// written again, or its file changed in place or replaced, reads anew.
TEST_F(CurrentVariant, ACategoryRecordReadsAnewOnceItsFileChanges) {
  const fs::path file = user / "Lib" / "Pens" / kCategoryDataFileName;
  const struct {
    const char* what;
    std::string name;
    void (*change)(const fs::path& file, const std::string& name);
  } cases[] = {
      {"written again", "Round",
       [](const fs::path& f, const std::string& n) {
         ASSERT_TRUE(write_category_data(n, f.string()));
       }},
      {"changed in place", "Tracked",
       [](const fs::path& f, const std::string& n) {
         bwtest::WriteFileBytes(f, format_category_data_xml(encode_category_variant_name(n)));
       }},
      {"replaced", "Own",
       [](const fs::path& f, const std::string& n) {
         const fs::path other = f.string() + ".new";
         bwtest::WriteFileBytes(other, format_category_data_xml(encode_category_variant_name(n)));
         fs::rename(other, f);
       }},
  };
  set_variant_files_settle_time_for_tests(0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(write_category_data("Flat", file.string()));
    // File times move in ticks of the kernel's clock: the change must fall
    // in a later tick than the read it follows.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    std::string current;
    for (int again = 0; again < 2; ++again) {
      ASSERT_TRUE(read_category_current_variant("Lib", "Pens", &current));
      EXPECT_EQ(current, "Flat");
    }
    c.change(file, c.name);
    ASSERT_TRUE(read_category_current_variant("Lib", "Pens", &current));
    EXPECT_EQ(current, c.name);
  }
  forget_held_category_data_for_tests();
}

// A variant file read once, and the copies found missing beside it, are
// known by their stamps from one switch to the next; each change a user or
// another program can make to them reads anew.
TEST_F(CurrentVariant, AVariantFileReadsAnewOnceItOrItsCopiesChange) {
  const fs::path app_file = app / "Lib" / "Pens" / "Flat.xml";
  const fs::path user_file = user / "Lib" / "Pens" / "Flat.xml";
  const struct {
    const char* what;
    float radius;  // what the read after the change gives
    bool changed_copy;
    void (*change)(const fs::path& app_file, const fs::path& user_file, const fs::path& copy);
  } cases[] = {
      {"changed copy made", 20.0f, true,
       [](const fs::path&, const fs::path&, const fs::path& copy) { write_variant(copy, 20.0f); }},
      {"user's definition made", 12.0f, false,
       [](const fs::path&, const fs::path& user_file, const fs::path&) {
         write_variant(user_file, 12.0f);
       }},
      // The same length: only the file's times tell.
      {"application file changed in place", 9.0f, false,
       [](const fs::path& app_file, const fs::path&, const fs::path&) {
         write_variant(app_file, 9.0f);
       }},
      {"application file replaced", 7.0f, false,
       [](const fs::path& app_file, const fs::path&, const fs::path&) {
         const fs::path other = app_file.string() + ".new";
         write_variant(other, 7.0f);
         fs::rename(other, app_file);
       }},
      {"application file gone", 0.0f, false,
       [](const fs::path& app_file, const fs::path&, const fs::path&) { fs::remove(app_file); }},
  };
  // A switch looks whether the variant is there before it reads it: the
  // read then goes by the stamps that look took, which end with the switch.
  auto read = [](bool looked_first, brush_variant* v, bool* changed_copy) {
    const BrushFoldersHeld switching;
    if (looked_first && !variant_file_exists("Lib", "Pens", "Flat")) return false;
    return read_library_variant("Lib", "Pens", "Flat", v, changed_copy);
  };
  set_variant_files_settle_time_for_tests(0);
  for (const bool looked_first : {false, true})
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (looked_first ? ", looked at first" : ""));
      fs::remove(changed("Flat"));
      fs::remove(user_file);
      write_variant(app_file, 4.0f);
      // File times move in ticks of the kernel's clock: the change must fall
      // in a later tick than the reads it follows.
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      bool changed_copy = true;
      for (int again = 0; again < 2; ++again) {
        brush_variant v;
        ASSERT_TRUE(read(looked_first, &v, &changed_copy));
        EXPECT_NEAR(v.radius, 4.0f, 1e-3f);
        EXPECT_FALSE(changed_copy);
      }
      c.change(app_file, user_file, changed("Flat"));
      brush_variant v;
      ASSERT_EQ(read(looked_first, &v, &changed_copy), c.radius != 0.0f);
      if (c.radius == 0.0f) continue;
      EXPECT_NEAR(v.radius, c.radius, 1e-3f);
      EXPECT_EQ(changed_copy, c.changed_copy);
    }
  forget_held_category_data_for_tests();
}

TEST_F(CurrentVariant, PlaybackWritesNothing) {
  ASSERT_TRUE(load_variant_at_index(index_of("Flat")));
  fs::remove(changed("Flat"));
  playing() = true;
  current_brush_variant().radius = 20.0f;
  ASSERT_TRUE(load_variant_at_index(index_of("Round")));
  EXPECT_FALSE(fs::exists(changed("Flat")));
}

TEST_F(CurrentVariant, PluginVariantsNeedTheirPlugin) {
  ASSERT_TRUE(load_variant_at_index(index_of("Flat")));
  EXPECT_FALSE(load_variant_at_index(index_of("Plug")));
  EXPECT_EQ(alert_numbers(), std::vector<int16_t>{kAlertPluginMissing});
  EXPECT_EQ(loaded_variant_name(), "Flat");
  EXPECT_NEAR(current_brush_variant().radius, 4.0f, 1e-3f);

  ASSERT_TRUE(register_brush_plugin_method({"Ink", "ink", 100, 10, nullptr}));
  EXPECT_TRUE(load_variant_at_index(index_of("Plug")));
  EXPECT_EQ(current_brush_variant().stroke_type, 10);
}

std::vector<std::string>& plugin_messages() {
  static std::vector<std::string> m;
  return m;
}

// A plug-in variant takes its plug-in's stroke type and locks that plug-in
// as it becomes current; a built-in variant unlocks it again.
TEST_F(CurrentVariant, APluginVariantTakesItsPluginsTypeAndLocksIt) {
  plugin_messages().clear();
  ASSERT_TRUE(
      register_brush_plugin_method({"Ink", "ink", 100, 12, [](const char* message, std::string*) {
                                      plugin_messages().push_back(message);
                                      return int32_t(0);
                                    }}));
  ASSERT_TRUE(load_variant_at_index(index_of("Plug")));
  EXPECT_EQ(current_brush_variant().stroke_type, 12);
  // Locked, then given the settings the variant kept.
  EXPECT_EQ(plugin_messages(),
            (std::vector<std::string>{kPluginLockMessage, kPluginUnpackMessage}));
  ASSERT_TRUE(load_variant_at_index(index_of("Flat")));
  EXPECT_EQ(plugin_messages(), (std::vector<std::string>{kPluginLockMessage, kPluginUnpackMessage,
                                                         kPluginUnlockMessage}));
}

struct PressureCurve {
  bool own = false;
  int32_t scale = -1, power = -1;
};
PressureCurve& pressure_curve_seen() {
  static PressureCurve c;
  return c;
}

// The pressure table follows the variant's own brush tracking when it has
// one, else the application's settings.
TEST_F(CurrentVariant, ActivatingAVariantRebuildsThePressureTable) {
  auto listener = [](bool own, int32_t scale, int32_t power) {
    pressure_curve_seen() = {own, scale, power};
  };
  variant_pressure_curve_changed.connect(listener);
  ASSERT_TRUE(load_variant_at_index(index_of("Tracked")));
  EXPECT_TRUE(pressure_curve_seen().own);
  EXPECT_EQ(pressure_curve_seen().scale, 32768);
  EXPECT_EQ(pressure_curve_seen().power, int32_t(double(1.3f) * 65536.0 + 0.5));
  ASSERT_TRUE(load_variant_at_index(index_of("Flat")));
  EXPECT_FALSE(pressure_curve_seen().own);
  variant_pressure_curve_changed.disconnect(listener);
}

// A variant that carries its own colours (pen-control bit 0x2) makes them
// the colours strokes paint with when it becomes current, and takes the
// current colours when it is written; others leave the colours alone.
TEST_F(CurrentVariant, AVariantWithItsOwnColoursCarriesThem) {
  set_current_colours(0x00010203, 0x00040506);
  uint32_t main = 0, background = 0;
  ASSERT_TRUE(load_variant_at_index(index_of("Flat")));
  current_colours(&main, &background);
  EXPECT_EQ(main, 0x00010203u);
  EXPECT_EQ(background, 0x00040506u);
  ASSERT_TRUE(load_variant_at_index(index_of("Own")));
  current_colours(&main, &background);
  EXPECT_EQ(main, 0x00112233u);
  EXPECT_EQ(background, 0x00445566u);
  // The dab state, which every dab and bristle paints with, follows.
  EXPECT_EQ(engine_host_store().dab.dab_colour, 0x00112233u);
  EXPECT_EQ(engine_host_store().dab.dab_second_colour, 0x00445566u);

  set_current_colours(0x00778899, 0x00AABBCC);
  brush_variant own = current_brush_variant();
  const fs::path written = user / "Own.xml";
  ASSERT_TRUE(WriteVariantXml(&own, written.string()));
  brush_variant read;
  ASSERT_TRUE(ParseVariantXml(&read, bwtest::ReadFileBytes(written), "Own"));
  EXPECT_EQ(read.foreground_color, 0x00778899u);
  EXPECT_EQ(read.background_color, 0x00AABBCCu);
}

TEST_F(CurrentVariant, BrokenFilesAndFailedWritesLoseNothing) {
  ASSERT_TRUE(load_variant_at_index(index_of("Flat")));
  current_brush_variant().radius = 20.0f;
  ASSERT_TRUE(save_current_variant());
  const std::string good = bwtest::ReadFileBytes(changed("Flat"));

  // A failed write keeps the old changed copy and says so.
  current_brush_variant().radius = 30.0f;
  bw::platform::set_atomic_write_sync_errno_for_tests(EIO);
  EXPECT_FALSE(save_current_variant());
  bw::platform::set_atomic_write_sync_errno_for_tests(0);
  EXPECT_EQ(bwtest::ReadFileBytes(changed("Flat")), good);
  ASSERT_FALSE(record().alerts.empty());
  EXPECT_EQ(record().alerts.back().alert, kAlertBrushFolderNotCreated);

  // A broken changed copy of Round is refused: the current variant stays.
  touch(changed("Round"), "<brushwerk-brush-definition><format-control-parameters");
  record().alerts.clear();
  EXPECT_FALSE(load_variant_at_index(index_of("Round")));
  EXPECT_EQ(loaded_variant_name(), "Flat");
  EXPECT_EQ(current_brush_variant().radius, 30.0f);
  EXPECT_EQ(alert_numbers(), std::vector<int16_t>{540});

  // Names that would leave their folder read nothing.
  brush_variant v;
  EXPECT_FALSE(ReadVariantXml("..", &v));
  EXPECT_FALSE(ReadVariantXml("../Pens/Flat", &v));
}

TEST_F(CurrentVariant, JpegCompanionsReplaceWholeFiles) {
  const std::string path = (user / "Lib" / "Pens" / "Flat.jpg").string();
  const uint32_t pixels[4] = {0xFF000000u, 0xFFFFFFFFu, 0xFF808080u, 0xFF101010u};
  const auto size_of = [](const std::string& p) {
    int32_t w = 0, h = 0;
    std::vector<uint32_t> px;
    if (read_colour_jpeg_file(p, &h, &w, &px) != 0) return std::string("unreadable");
    return std::to_string(w) + "x" + std::to_string(h);
  };
  // A writer failure (here a volume without room) writes nothing.
  const auto no_room = [](const std::string&, uint64_t* free_bytes) {
    *free_bytes = 0;
    return true;
  };
  bwtest::AlertLog log;
  file_output_state().free_space = no_room;
  EXPECT_EQ(write_jpeg_companion(2, 2, pixels, path), 1);
  EXPECT_FALSE(fs::exists(path));

  file_output_state().free_space = nullptr;
  EXPECT_EQ(write_jpeg_companion(2, 2, pixels, path), 0);
  EXPECT_EQ(size_of(path), "2x2");
  // The room asked for is what the new file adds to the old one's size.
  const std::vector<uint32_t> larger(64 * 64, 0xFF204060u);
  file_output_state().free_space = no_room;
  EXPECT_EQ(write_jpeg_companion(64, 64, larger.data(), path), 1);
  file_output_state().free_space = nullptr;
  EXPECT_EQ(size_of(path), "2x2");  // the old file stays
  size_t files = 0;
  for (const auto& entry : fs::directory_iterator(user / "Lib" / "Pens"))
    files += bw::platform::IsSaveTemporaryName(entry.path().filename().string());
  EXPECT_EQ(files, 0u);  // no temporary left behind

  const std::string nowhere = (user / "Missing" / "Flat.jpg").string();
  log.Clear();
  EXPECT_EQ(write_jpeg_companion(2, 2, pixels, nowhere), 1);
  // The keyed message with the path after it.
  EXPECT_EQ(log.Text(), "Alert: " +
                            WStringToSystemString(GetStringTables().Lookup(
                                L"Error Messages", L"File could not be created")) +
                            " " + nowhere + "\n");
}

TEST_F(CurrentVariant, ACapturedDabIsSavedWithItsVariant) {
  static std::vector<std::string> written;
  written.clear();
  write_variant(app / "Lib" / "Pens" / "Flat.xml", 4.0f, [](brush_variant& v) { v.dab_type = 3; });
  brushtest::write_image(app / "Lib" / "Pens" / "Flat.jpg", 2, 3, 0x404040);
  // Start from the new definition: no changed copy, nothing to save.
  set_loaded_variant_number(0);
  fs::remove(changed("Flat"));
  ASSERT_TRUE(load_variant_at_index(index_of("Flat")));
  ASSERT_TRUE(save_current_variant());
  int32_t w = 0, h = 0;
  std::vector<uint32_t> px;
  ASSERT_EQ(read_colour_jpeg_file((user / "Lib" / "Pens" / "Flat.jpg").string(), &h, &w, &px), 0);
  written.push_back(std::to_string(w) + "x" + std::to_string(h) + ":" +
                    std::to_string(px[0] & 0xFF));
  EXPECT_EQ(written, std::vector<std::string>{"2x3:64"});
}

TEST(VariantPredicates, GrainFollowsTheDabTypeAndMethod) {
  struct Case {
    int32_t dab_type;
    int16_t brush_source, pen_type;
    bool grain;
  } cases[] = {
      {0, 0, 4, true},   {0, 0, 1, false},  {4, 0, 36, false}, {4, 0, 37, true}, {13, 5, 4, true},
      {13, 4, 4, false}, {24, 0, 4, false}, {25, 0, 4, false}, {26, 0, 1, true}, {5, 0, 4, false},
  };
  for (const Case& c : cases) {
    brush_variant v;
    v.dab_type = c.dab_type;
    v.brush_source = c.brush_source;
    v.pen_type = c.pen_type;
    EXPECT_EQ(variant_uses_grain(v), c.grain) << c.dab_type << "/" << c.pen_type;
  }
}

}  // namespace
