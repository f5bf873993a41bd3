#include "app/brushes/BrushLibraryListing.h"
#include "app/brushes/CurrentBrush.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "BrushEngine/EngineHost.h"
#include "BrushEngine/dabs/ColourVariability.h"
#include "BrushEngine/dabs/DabTransform.h"
#include "BrushEngine/engine_host_fixture.h"
#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/stroke/ClassicStroke.h"
#include "app/brushes/BrushAlerts.h"
#include "app/brushes/BrushLibrary.h"
#include "app/brushes/BrushLibraryFolders.h"
#include "app/brushes/BrushTracker.h"
#include "app/brushes/CurrentVariant.h"
#include "app/brushes/VariantFileSeams.h"
#include "app/brushes/VariantFiles.h"
#include "app/brushes/VariantLists.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "brush_tree.h"
#include "foundation/FixedPoint.h"
#include "platform/os/file_stamp.h"
#include "support/app_alerts.h"
#include "support/data_source_log.h"

using namespace bw::scriptcore;

namespace {

using brushtest::BrushTree;
using brushtest::record;
namespace fs = std::filesystem;

struct Seen {
  std::vector<int32_t> notified;
  std::vector<int16_t> records;
};
Seen& seen() {
  static Seen s;
  return s;
}

class CurrentBrush : public BrushTree {
 protected:
  bwtest::AppAlerts alerts_{kAlertConfirmRestoreAllVariants};
  bwtest::DataSourceLog sources_;
  void SetUp() override {
    BrushTree::SetUp();
    seen() = Seen{};
    sources_.on_call = [](const bwtest::DataSourceLog::Call& c) {
      if (c.kind == 'f') seen().notified.push_back(c.id);
    };
    DocumentScriptServices scripts;
    scripts.write_script_field = [](const void* data, int32_t size, int16_t) {
      int16_t type = 0;
      if (size >= 2) std::memcpy(&type, data, 2);
      seen().records.push_back(type);
    };
    bw::seams::install(scripts);

    for (const char* v : {"Flat", "Round"}) {
      write_variant(app / "Lib" / "Pens" / (std::string(v) + ".xml"));
      brushtest::write_image(app / "Lib" / "Pens" / (std::string(v) + ".nib"), 30, 30);
      brushtest::write_image(app / "Lib" / "Pens" / (std::string(v) + ".stk"), 151, 24);
    }
    write_variant(app / "Lib" / "Washes" / "Wet.xml");
    ASSERT_TRUE(open_brush_library_by_name("Lib", false).ok());
  }
  void TearDown() override {
    bw::seams::install(DocumentScriptServices{});
    BrushTree::TearDown();
  }
};

TEST_F(CurrentBrush, UnknownVariantAnswersItsAlertAndRecordsNothing) {
  const Status missing = set_current_brush("Lib", "Pens", "Missing");
  EXPECT_FALSE(missing.ok());
  // Nothing is shown until the caller shows it.
  EXPECT_TRUE(alert_numbers().empty());
  show_status(missing);
  EXPECT_EQ(alert_numbers(), std::vector<int16_t>{kAlertVariantNotFound});
  EXPECT_EQ(record().alerts[0].p3, "Missing");
  EXPECT_TRUE(seen().records.empty());
  EXPECT_EQ(current_brush_category_name(), "Pens");
  EXPECT_EQ(last_activated_category(), "Pens");

  record().alerts.clear();
  EXPECT_TRUE(set_current_brush("Lib", "Pens", "").ok());
  EXPECT_TRUE(set_current_brush("LIB", "Pens", "Round").ok());
  EXPECT_EQ(get_variant_selector().selected_cell()->name, "Round");
  EXPECT_TRUE(record().alerts.empty());
}

// Each choice by name makes that variant current at once, whatever was
// current before (the restore that follows must not bring back the last one).
TEST_F(CurrentBrush, ChoosingByNameMakesThatVariantCurrent) {
  write_variant(app / "Lib" / "Pens" / "Flat.xml", 3.0f);
  write_variant(app / "Lib" / "Pens" / "Round.xml", 9.0f);
  for (const char* name : {"Round", "Flat", "Round", "Round", "Flat"}) {
    ASSERT_TRUE(set_current_brush("Lib", "Pens", name).ok()) << name;
    EXPECT_EQ(current_variant_name(), name);
    EXPECT_NEAR(current_brush_variant().radius, name[0] == 'R' ? 9.0f : 3.0f, 0.01f) << name;
  }
}

TEST_F(CurrentBrush, MissingCategoryChoosesTheFirst) {
  show_status(select_category_by_name("Inks"));
  ASSERT_EQ(alert_numbers(), std::vector<int16_t>{kAlertCategoryNotFound});
  EXPECT_EQ(record().alerts[0].p1, "Inks");
  EXPECT_EQ(record().alerts[0].p2, "Lib");
  // The first category (item 0), not the second.
  EXPECT_EQ(current_brush_category_name(), "Pens");
  EXPECT_EQ(get_variant_selector().items().size(), 2u);
  EXPECT_FALSE(select_category_by_name("..").ok());
  EXPECT_EQ(current_brush_category_name(), "Pens");
}

// The start brush: the category the last quit kept, with the variant its
// category data names (else its first), and a category gone since then
// leaves the first one current without a word.
TEST_F(CurrentBrush, TheStartBrushIsTheKeptCategorysVariant) {
  std::string data;
  ASSERT_TRUE(category_data_path(current_library_folder_name(), "Pens", &data));
  ASSERT_TRUE(write_category_data("Round", data));
  const struct {
    const char* kept;
    const char* category;
    const char* variant;
  } cases[] = {{"Washes", "Washes", "Wet"}, {"Pens", "Pens", "Round"}, {"Gone", "Pens", "Round"}};
  for (const auto& c : cases) {
    restore_start_category(c.kept);
    EXPECT_EQ(current_brush_category_name(), c.category) << c.kept;
    EXPECT_EQ(current_variant_name(), c.variant) << c.kept;
  }
  EXPECT_TRUE(alert_numbers().empty());
}

TEST_F(CurrentBrush, LockedSelectionNotifiesNothing) {
  ASSERT_TRUE(select_category_by_name("Pens").ok());
  seen().notified.clear();
  set_variant_change_lock(true);
  select_variant_index(1);
  EXPECT_TRUE(seen().notified.empty());
  EXPECT_FALSE(variant_selection_busy());
  set_variant_change_lock(false);
  select_variant_index(1);
  // The variant's names; the control sync publishes the rest.
  std::vector<int32_t> names;
  for (int32_t id : seen().notified)
    if (id == 353 || id == 354) names.push_back(id);
  EXPECT_EQ(names, (std::vector<int32_t>{354, 353}));
  EXPECT_FALSE(variant_selection_busy());
}

TEST_F(CurrentBrush, RestoreDefaultDeletesCustomizedCopies) {
  ASSERT_TRUE(select_category_by_name("Pens").ok());
  set_current_variant_number(2);  // Round
  for (const char* f : {"c_Flat.xml", "c_Round.xml"}) touch(user / "Lib" / "Pens" / f);
  touch(user / "Lib" / "Washes" / "c_Wet.xml");

  restore_default_variant(0);
  EXPECT_FALSE(fs::exists(user / "Lib" / "Pens" / "c_Round.xml"));
  EXPECT_TRUE(fs::exists(user / "Lib" / "Pens" / "c_Flat.xml"));
  EXPECT_EQ(current_variant_name(), "Round");
  EXPECT_EQ(seen().records, std::vector<int16_t>{kRecordRestoreCurrentVariant});

  // With the option key, only a confirmation deletes every copy.
  alerts_.answer = 2;
  restore_default_variant(kOptionKeyModifier);
  EXPECT_TRUE(fs::exists(user / "Lib" / "Pens" / "c_Flat.xml"));
  EXPECT_EQ(seen().records.size(), 1u);
  alerts_.answer = 1;
  restore_default_variant(kOptionKeyModifier);
  EXPECT_FALSE(fs::exists(user / "Lib" / "Pens" / "c_Flat.xml"));
  EXPECT_FALSE(fs::exists(user / "Lib" / "Washes" / "c_Wet.xml"));
  EXPECT_TRUE(fs::exists(app / "Lib" / "Pens" / "Flat.xml"));
  EXPECT_EQ(alerts_.runs.size(), 2u);
}

TEST_F(CurrentBrush, CapturedDabIsReadAsGrey) {
  // Colours the JPEG round trip keeps exactly (a full blue comes back as 0xFE).
  struct Case {
    uint32_t rgb;
    uint8_t grey;
  } cases[] = {{0xFF0000, 76}, {0x00FF00, 150}, {0x0000F0, 26}, {0xFFFFFF, 255}, {0, 0}};
  for (const Case& c : cases) {
    brushtest::write_image(user / "dab.jpg", 3, 2, c.rgb);
    CapturedDabImage image;
    ASSERT_EQ(read_captured_dab_image((user / "dab.jpg").string(), &image), 0);
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(image.pixels, std::vector<uint8_t>(6, c.grey)) << std::hex << c.rgb;
  }
  CapturedDabImage image;
  EXPECT_EQ(read_captured_dab_image((user / "none.jpg").string(), &image), -43);
  // More pixels than a captured dab may have (the reader refuses a side
  // above 16382 before a side too long for the dab is seen).
  brushtest::write_image(user / "huge.jpg", 2049, 1024);
  EXPECT_EQ(read_captured_dab_image((user / "huge.jpg").string(), &image), 1);
  EXPECT_TRUE(alert_numbers().empty());
}

TEST_F(CurrentBrush, CapturedDabOfTheUserLocationComesFirst) {
  ASSERT_TRUE(select_category_by_name("Pens").ok());
  set_current_variant("Flat", "Flat");
  EXPECT_TRUE(load_current_captured_dab().cancelled());
  EXPECT_EQ(current_captured_dab_handle(), nullptr);
  brushtest::write_image(app / "Lib" / "Pens" / "Flat.jpg", 4, 4, 0xFFFFFF);
  brushtest::write_image(user / "Lib" / "Pens" / "Flat.jpg", 2, 3, 0);
  ASSERT_TRUE(load_current_captured_dab().ok());
  EXPECT_EQ(engine_host_store().captured_dab_width, 2);
  EXPECT_EQ(engine_host_store().captured_dab_height, 3);
  ASSERT_NE(current_captured_dab_handle(), nullptr);
  EXPECT_EQ((*current_captured_dab_handle())[0], 0);
  // One too large for a dab is the loader's answer, told by its caller; the
  // dab loaded before stays.
  brushtest::write_image(user / "Lib" / "Pens" / "Flat.jpg", 2049, 1024);
  EXPECT_EQ(load_current_captured_dab().message, kAlertBrushOutOfMemory);
  EXPECT_TRUE(alert_numbers().empty());
  EXPECT_EQ(engine_host_store().captured_dab_width, 2);
}

}  // namespace

namespace {

// A captured dab that cannot be had is told once by the build: the pen
// maker, loading it again and finding none, only repeats it.
TEST_F(CurrentBrush, ACapturedDabThatCannotBeLoadedIsToldOnceByTheBuild) {
  ASSERT_TRUE(select_category_by_name("Pens").ok());
  set_current_variant("Flat", "Flat");
  current_brush_variant().dab_type = kDabCaptured;
  current_brush_variant().radius = 8.0f;
  brushtest::write_image(user / "Lib" / "Pens" / "Flat.jpg", 2049, 1024);
  // The engine on the current variant, its callbacks as the program
  // installs them.
  enginetest::FakeHost host;
  host.variant_ptr = &current_brush_variant();
  host.callbacks.load_captured_dab = [] { report_unless_cancelled(load_current_captured_dab()); };
  host.callbacks.show_alert = [](int16_t alert) { report_failure(Status::alert(alert)); };
  host.Install();
  EXPECT_NE(build_brush_dab(false), 0);
  EXPECT_EQ(alert_numbers(), (std::vector<int16_t>{kAlertBrushOutOfMemory}));
}

TEST_F(CurrentBrush, FindsAVariantByItsDisplayNames) {
  // A translated category list recorded its display text.
  localized_name_table().Add("Stylos", "Pens");
  std::string category = "Stylos";
  std::string variant = "Round";
  EXPECT_TRUE(find_variant_by_display_name("Lib", &category, &variant));
  EXPECT_EQ(category, "Pens");
  EXPECT_EQ(variant, "Round");

  struct Case {
    const char *library, *category, *variant;
  } misses[] = {
      {"Nowhere", "Stylos", "Round"}, {"Lib", "Pinceaux", "Round"}, {"Lib", "Stylos", "Missing"}};
  for (const Case& c : misses) {
    category = c.category;
    variant = c.variant;
    EXPECT_FALSE(find_variant_by_display_name(c.library, &category, &variant)) << c.library;
    EXPECT_EQ(variant, c.variant);
  }
  // A library of the user location alone is not searched.
  touch(user / "Mine" / "Pens" / "Flat.xml");
  category = "Stylos";
  variant = "Flat";
  EXPECT_FALSE(find_variant_by_display_name("Mine", &category, &variant));
}

uint8_t& clone_type_seen() {
  static uint8_t t = 0;
  return t;
}

TEST_F(CurrentBrush, MakingABrushCurrentTellsCloningAndTheShell) {
  clone_type_seen() = 0;
  // The clone type comes from the variant's file.
  write_variant(app / "Lib" / "Pens" / "Flat.xml", 5.0f,
                [](brush_variant& v) { v.clone_type = 6; });
  current_clone_type_changed.connect([](uint8_t t, bool, bool) { clone_type_seen() = t; });
  EXPECT_TRUE(set_current_brush("Lib", "Pens", "Flat").ok());
  EXPECT_EQ(clone_type_seen(), 6);
}

bool& script_playing() {
  static bool playing = false;
  return playing;
}

// A played script's switch loads the named variant at once, where a user's
// loads the category's remembered variant on the way (and saves it when it
// is left): both leave the same brush current and the same record of each
// category's current variant, and the played one writes that record only
// when it changes.
TEST_F(CurrentBrush, APlayedSwitchLeavesWhatAUsersSwitchLeaves) {
  for (const char* lib : {"Lib", "Lib2"}) {
    write_variant(app / lib / "Pens" / "Flat.xml", 3.0f);
    write_variant(app / lib / "Pens" / "Round.xml", 9.0f, [](brush_variant& v) { v.pen_type = 4; });
    write_variant(app / lib / "Washes" / "Wet.xml", 6.0f);
    touch(app / lib / "Pens" / "Torn.xml", "<brushwerk-variant");  // does not read
  }
  bw::seams::install(BrushPlaybackServices{[] { return script_playing(); }});
  struct After {
    std::string pens, washes;  // the categories' records
    std::string variant;       // the current record as a file would hold it
    std::string name, label, loaded;
    int16_t number = 0;
    size_t alerts = 0;  // shown by the switch (a list's load tells of Torn too)
    bool operator==(const After&) const = default;
  };
  const std::pair<const char*, const char*> switches[] = {
      {"Pens", "Flat"}, {"Washes", "Wet"}, {"Pens", "Round"}, {"Pens", "Round"},
      {"Pens", "Flat"}, {"Washes", "Wet"}, {"Pens", "Torn"}};
  const auto play = [&](const char* lib) {
    std::vector<After> out;
    for (const auto& [category, variant] : switches) {
      std::string pens_path;
      EXPECT_TRUE(category_data_path(lib, "Pens", &pens_path));
      bw::platform::FileStamp before;
      bw::platform::ReadFileStamp(pens_path, &before);
      const bool same = out.size() > 0 && out.back().name == variant;
      const size_t shown = record().alerts.size();
      (void)set_current_brush(lib, category, variant);
      // As a pause of the play would leave them.
      write_held_category_data();
      After a;
      a.alerts = record().alerts.size() - shown;
      std::string washes_path;
      EXPECT_TRUE(category_data_path(lib, "Washes", &washes_path));
      for (auto [path, text] : {std::pair{&pens_path, &a.pens}, {&washes_path, &a.washes}})
        if (fs::exists(*path)) *text = bwtest::ReadFileBytes(*path);
      brush_variant copy;
      copy_brush_variant(&copy, &current_brush_variant());
      FormatVariantXml(&copy, &a.variant, false);
      a.name = current_variant_name();
      a.label = current_variant_label();
      a.loaded = loaded_variant_name();
      a.number = current_variant_number();
      bw::platform::FileStamp after;
      bw::platform::ReadFileStamp(pens_path, &after);
      if (script_playing() && same) {
        EXPECT_EQ(after, before) << "an unchanged record is not written again";
      }
      out.push_back(std::move(a));
    }
    return out;
  };
  script_playing() = false;
  const std::vector<After> users = play("Lib");
  script_playing() = true;
  const std::vector<After> played = play("Lib2");
  script_playing() = false;
  bw::seams::install(BrushPlaybackServices{});
  ASSERT_EQ(played.size(), std::size(switches));
  for (size_t i = 0; i < played.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(played[i] == users[i]) << played[i].variant << "\n---\n" << users[i].variant;
    if (i + 1 == played.size()) break;
    EXPECT_EQ(played[i].name, switches[i].second);
    EXPECT_EQ(played[i].loaded, switches[i].second);
  }
  // The remembered variant changed from Flat to Round and back: the record
  // says so each time.
  EXPECT_NE(played[2].pens, played[1].pens);
  EXPECT_NE(played[4].pens, played[3].pens);
  // A variant that does not read leaves the category's remembered one
  // current, and is told of as often either way.
  EXPECT_EQ(played.back().loaded, "Flat");
  EXPECT_GT(played.back().alerts, 0u);
}

// A field the named variant's file cannot give (a hand-edited value that
// does not read) keeps what the category's remembered variant gave it, as
// a user's switch leaves it, whatever brush was current before.
TEST_F(CurrentBrush, APlayedSwitchGivesTheSameBrushWhateverCameBefore) {
  for (const char* lib : {"Lib", "Lib2"}) {
    write_variant(app / lib / "Pens" / "Flat.xml", 3.0f);
    write_variant(app / lib / "Washes" / "Wet.xml", 6.0f);
    write_variant(app / lib / "Washes" / "Dry.xml", 8.0f);
    write_variant(app / lib / "Pens" / "Odd.xml", 4.0f);
    std::string text = bwtest::ReadFileBytes(app / lib / "Pens" / "Odd.xml");
    const size_t at = text.find("radius=\"4.0\"");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, std::strlen("radius=\"4.0\""), "radius=\"4x\"");
    touch(app / lib / "Pens" / "Odd.xml", text);
  }
  bw::seams::install(BrushPlaybackServices{[] { return script_playing(); }});
  const auto odd_after = [&](const char* lib, const char* before) {
    EXPECT_TRUE(set_current_brush(lib, "Pens", "Flat").ok());
    EXPECT_TRUE(set_current_brush(lib, "Washes", before).ok());
    const size_t shown = record().alerts.size();
    EXPECT_TRUE(set_current_brush(lib, "Pens", "Odd").ok());
    EXPECT_GT(record().alerts.size(), shown) << "the bad value is told";
    EXPECT_EQ(loaded_variant_name(), "Odd");
    brush_variant copy;
    copy_brush_variant(&copy, &current_brush_variant());
    std::string text;
    FormatVariantXml(&copy, &text, false);
    return text;
  };
  script_playing() = false;
  const std::string users = odd_after("Lib", "Wet");
  script_playing() = true;
  const std::string played_after_wet = odd_after("Lib2", "Wet");
  const std::string played_after_dry = odd_after("Lib2", "Dry");
  script_playing() = false;
  bw::seams::install(BrushPlaybackServices{});
  EXPECT_NE(users.find("radius=\"3.0\""), std::string::npos) << users;
  EXPECT_EQ(played_after_wet, users);
  EXPECT_EQ(played_after_dry, users);
}

// A category record that does not read, met by a played switch, is told
// once (as a user's switch tells it) and the named variant is loaded; the
// record then names it.
TEST_F(CurrentBrush, APlayedSwitchTellsOfABrokenCategoryRecordOnce) {
  bw::seams::install(BrushPlaybackServices{[] { return script_playing(); }});
  for (const bool playing : {false, true}) {
    SCOPED_TRACE(playing);
    script_playing() = playing;
    ASSERT_TRUE(set_current_brush("Lib", "Washes", "Wet").ok());
    write_held_category_data();
    std::string path;
    ASSERT_TRUE(category_data_path("Lib", "Pens", &path));
    touch(path, "<brushwerk-brush-category-data><status-parameters");
    record().alerts.clear();
    EXPECT_TRUE(set_current_brush("Lib", "Pens", "Round").ok());
    EXPECT_EQ(record().alerts.size(), 1u);
    EXPECT_EQ(current_variant_name(), "Round");
    EXPECT_EQ(loaded_variant_name(), "Round");
    write_held_category_data();
    std::string remembered;
    EXPECT_TRUE(read_category_current_variant("Lib", "Pens", &remembered));
    EXPECT_EQ(remembered, "Round");
  }
  script_playing() = false;
  bw::seams::install(BrushPlaybackServices{});
}

// While a script plays, the categories' records are held and written once
// each: at the end of the play (or a pause, an idle pass), before one is
// read back, and when the lists are let go at quit. What they then hold is
// what the same switches by hand write at once.
TEST_F(CurrentBrush, APlayedScriptWritesEachChangedCategoryRecordOnce) {
  for (const char* lib : {"Lib", "Lib2"}) {
    for (const char* v : {"Flat", "Round"})
      write_variant(app / lib / "Pens" / (std::string(v) + ".xml"));
    write_variant(app / lib / "Washes" / "Wet.xml");
    write_variant(app / lib / "Washes" / "Dry.xml");
  }
  bw::seams::install(BrushPlaybackServices{[] { return script_playing(); }});
  const std::pair<const char*, const char*> switches[] = {
      {"Pens", "Round"}, {"Washes", "Dry"}, {"Pens", "Flat"}, {"Pens", "Round"}, {"Washes", "Wet"}};
  const auto records = [](const char* lib) {
    std::vector<std::string> out;
    for (const char* category : {"Pens", "Washes"}) {
      std::string path;
      EXPECT_TRUE(category_data_path(lib, category, &path));
      out.push_back(fs::exists(path) ? bwtest::ReadFileBytes(path) : std::string("(none)"));
    }
    return out;
  };
  // The first switch of each library writes its records as a start would.
  for (const char* lib : {"Lib", "Lib2"}) {
    ASSERT_TRUE(set_current_brush(lib, "Pens", "Flat").ok());
    ASSERT_TRUE(set_current_brush(lib, "Washes", "Wet").ok());
  }
  for (const auto& [category, variant] : switches)
    ASSERT_TRUE(set_current_brush("Lib", category, variant).ok());
  const std::vector<std::string> by_hand = records("Lib");

  const std::vector<std::string> before = records("Lib2");
  script_playing() = true;
  for (const auto& [category, variant] : switches)
    ASSERT_TRUE(set_current_brush("Lib2", category, variant).ok());
  EXPECT_EQ(records("Lib2"), before) << "nothing is written while the script plays";
  std::string path;
  std::string held;
  ASSERT_TRUE(category_data_path("Lib2", "Pens", &path));
  EXPECT_TRUE(held_category_current_variant(path, &held));
  EXPECT_EQ(held, "Round");
  // A read of a record writes it first.
  std::string remembered;
  EXPECT_TRUE(read_category_current_variant("Lib2", "Pens", &remembered));
  EXPECT_EQ(remembered, "Round");
  EXPECT_FALSE(held_category_current_variant(path, &held));
  EXPECT_EQ(records("Lib2")[0], by_hand[0]);
  // The end of the play.
  write_held_category_data();
  EXPECT_EQ(records("Lib2"), by_hand);

  // A quit while switches are held loses none of them.
  ASSERT_TRUE(set_current_brush("Lib2", "Pens", "Flat").ok());
  EXPECT_EQ(records("Lib2"), by_hand);
  dispose_variant_selector();
  script_playing() = false;
  bw::seams::install(BrushPlaybackServices{});
  EXPECT_TRUE(read_category_current_variant("Lib2", "Pens", &remembered));
  EXPECT_EQ(remembered, "Flat");
}

// Activating a variant brings the engine's dab transforms and colour
// variability in line with the engine's current variant.
TEST(ActivateCurrentVariant, RefreshesTheEngineForTheVariant) {
  brush_variant variant;
  brush_variant* current = &variant;
  engine_host_globals globals{};
  engine_host_callbacks callbacks{};
  globals.current_variant = &current;
  ASSERT_TRUE(install_engine_host_tables(&globals, &callbacks));
  variant.base_angle = 0.5f;
  variant.thinness = 0.5f;
  variant.jitter = 1.0f;
  activate_current_variant(true);
  EXPECT_EQ(dab_transform()[0], truncating_float_to_fixed(float(std::cos(0.5))));
  EXPECT_EQ(dab_transform()[3], truncating_float_to_fixed(0.5f * float(std::cos(0.5))));
  EXPECT_EQ(engine_state().dab_position_callback, &jitter_dab_position);

  variant.base_angle = 0.0f;
  variant.thinness = 1.0f;
  variant.jitter = 0.0f;
  activate_current_variant(false);
  EXPECT_EQ(dab_transform()[0], 0x10000);
  EXPECT_EQ(dab_transform()[1], 0);
  EXPECT_EQ(engine_state().dab_position_callback, nullptr);
}

}  // namespace
