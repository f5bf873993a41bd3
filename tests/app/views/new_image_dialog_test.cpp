// The older New-image dialog: the size line and its limits, unit changes,
// the resolution conversions, and the 'NEWP' record it starts from and
// stores on OK.
#include "app/services/ServiceSeams.h"
#include "app/views/dialogs/NewImageDialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/databinding/FeatureSwitches.h"
#include "app/fileio/DocumentWindows.h"
#include "app/services/GeneralPreferencesRecord.h"
#include "app/services/ResourceFileHelpers.h"
#include "app/services/StringTables.h"
#include "foundation/VXFlippers.h"
#include "foundation/VXResourceFiles.h"
#include "platform/display/dialog_window.h"
#include "platform/os/script.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/modal_dialog.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/window.h"
#include "support/test_env.h"

namespace new_image_dialog_test {
namespace {

namespace fs = std::filesystem;
namespace bp = bw::platform;

std::string text(int16_t index) {
  TVXStringUTF8 t;
  return localized_string(1, index, &t) ? t.UTF8String() : std::string();
}
std::string kb() {
  return WStringToUTF8(GetStringTables().Lookup(L"New Image Dialog", L"Kilobytes"));
}

TEST(NewImageSizeLine, ShowsMemoryAndRefusesSidesOutsideTheLimits) {
  struct Case {
    double width, height;
    bool fits;
    std::string amount;
  };
  const std::vector<Case> cases = {
      {1024, 256, true, "1" + text(84)},
      {1024, 255, true, "1020" + kb()},
      {1, 1, true, "1" + kb()},
      {16382, 16382, true, "1024" + text(84)},
      {16383, 10, false, ""},
      {10, 16383, false, ""},
      {0.5, 10, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    std::string line;
    EXPECT_EQ(new_image_size_line(c.width, c.height, &line), c.fits);
    EXPECT_EQ(line, text(522) + c.amount);
  }
}

TEST(NewImageResolution, ConvertsBetweenInchesAndCentimetres) {
  EXPECT_DOUBLE_EQ(pixels_per_inch_to_ppi(72), 72);
  EXPECT_DOUBLE_EQ(ppi_to_pixels_per_inch(300), 300);
  EXPECT_DOUBLE_EQ(pixels_per_cm_to_ppi(72), 182.88);
  EXPECT_DOUBLE_EQ(ppi_to_pixels_per_cm(254), 100);
  // Every code but 1 means per centimetre.
  EXPECT_DOUBLE_EQ(resolution_unit_to_ppi(10, 3), 25.4);
}

TEST(NewImageDefaultsRecord, IsBigEndianFixedPointWithUnitFieldsOne) {
  const auto bytes = pack_new_image_defaults({100.4, 50, 72, 2, 0x123456});
  const int32_t width = int32_t(100.4 * 65536 + 0.5);
  EXPECT_EQ(bytes[0], uint8_t(width >> 24));
  EXPECT_EQ(bytes[3], uint8_t(width));
  EXPECT_EQ(bytes[8], 0);
  EXPECT_EQ(bytes[9], 1);
  EXPECT_EQ(bytes[11], 1);
  EXPECT_EQ(bytes[12], 0);
  EXPECT_EQ(bytes[13], 72);  // 72.0 in 16.16
  EXPECT_EQ(bytes[17], 2);
  EXPECT_EQ(bytes[19], 0x12);
  EXPECT_EQ(bytes[21], 0x56);
  const NewImageDefaults back = unpack_new_image_defaults(bytes.data());
  EXPECT_NEAR(back.width, 100.4, 1.0 / 65536);
  EXPECT_EQ(back.resolution_unit, 2);
  EXPECT_EQ(back.paper, 0x123456u);
}

// A scripted user: each step types into an item or hits it.
struct Step {
  int16_t item;
  std::string text;
  bool typed;
  int32_t choice = -1;
};
struct User {
  std::vector<Step> steps;
  bp::ModalDialogResult end = bp::ModalDialogResult::kConfirmed;
  bp::ModalDialog shown;  // the items as the user first saw them
  bp::ModalDialog last;
  int runs = 0;
};
User& user() {
  static User u;
  return u;
}
bp::ModalDialogResult respond(bp::ModalDialog& dialog) {
  User& u = user();
  if (u.runs++ == 0) u.shown = dialog;
  for (const Step& s : u.steps) {
    if (s.choice >= 0) {
      dialog.FindChoice(s.item)->chosen = s.choice;
    } else if (bp::DialogItem* item = dialog.Find(s.item)) {
      if (s.typed) item->text = s.text;
    }
    bp::NotifyDialogItemHit(dialog, s.item);
  }
  u.steps.clear();
  u.last = dialog;
  // A second showing (after a refused field) is answered with Cancel.
  return u.runs == 1 ? u.end : bp::ModalDialogResult::kCancelled;
}
Step type(int16_t item, std::string t) {
  return {item, std::move(t), true};
}
Step hit(int16_t item) {
  return {item, {}, false};
}
Step choose(int16_t item, int32_t index) {
  return {item, {}, false, index};
}

int16_t primary_file = -1, settings_file = -1;

class NewImageDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    user() = User{};
    InstallResourceFlippers();  // as start-up does: the record must not depend on it
    dir_ = fs::canonical(bwtest::FreshDir("new_image_dialog"));
    primary_file = make_file("Primary");
    settings_file = make_file("Settings");
    bw::seams::install(ServicesShellServices{nullptr, [] { return primary_file; }, nullptr,
                                             [] { return settings_file; }});
    general_preferences().set_i16(gp::kUnit, 1);
    bp::SetModalDialogRunner(&respond);
  }
  void TearDown() override {
    bp::SetModalDialogRunner(nullptr);
    reset_feature_set_for_tests();
    bp::reset_dialogs_for_tests();
    bw::seams::install(ServicesShellServices{});
    reset_general_preferences_record_for_tests();
    CloseResFile(primary_file);
    CloseResFile(settings_file);
  }
  int16_t make_file(const char* name) {
    const std::string path = (dir_ / name).string();
    EXPECT_TRUE(create_resource_file(TVXStringUTF8(path.c_str()), 0x4B345344, 0x515A5043));
    const int16_t file = open_resource_file(TVXStringUTF8(path.c_str()), true);
    EXPECT_GT(file, 0);
    return file;
  }

  // The caller's values, as File New passes them.
  int16_t width = 300, height = 200, width_unit = 2, height_unit = 2, resolution_unit = 1,
          frames = 4;
  double resolution = 72;
  uint32_t paper = 0xFFFFFF;
  bool movie = false;
  TVXStringUTF8 name;
  int16_t run(bool keep = false) {
    return run_new_image_dialog(width, height, resolution, width_unit, height_unit, resolution_unit,
                                paper, movie, frames, name, keep);
  }
  std::string item_text(const bp::ModalDialog& d, int16_t item) const { return d.Find(item)->text; }
  fs::path dir_;
};

// The dialog run live on the desktop with posted keys.
namespace live {
bool (*g_filter)(void*, bp::ModalDialog&, const bp::EventRecord&, int16_t*) = nullptr;
uint32_t g_swatch_inside = 0, g_swatch_corner = 0;
bool g_size_line_shown = false;

void post_key(uint8_t character, uint8_t key_code = 0) {
  bp::EventRecord e;
  e.what = bp::kKeyDownEvent;
  e.message = character | (uintptr_t(key_code) << 8);
  bp::PostEvent(e);
}

// Looks at the picture when Return comes, then lets the dialog have it.
bool look(void* data, bp::ModalDialog& d, const bp::EventRecord& e, int16_t* item) {
  if (e.what == bp::kKeyDownEvent && (e.message & 0xFF) == 13) {
    const bp::WindowRef w = bp::shown_dialog_window();
    for (const bp::ShownDialogItem& i : bp::shown_dialog_items()) {
      const int32_t left = i.bounds.left - w->bounds.left, top = i.bounds.top - w->bounds.top;
      if (i.item == kNewImageSwatch) {
        g_swatch_inside = w->surface->pixel(left + 3, top + 3) & 0xFFFFFF;
        g_swatch_corner = w->surface->pixel(left, top) & 0xFFFFFF;
      }
      if (i.item == kNewImageSizeLine) g_size_line_shown = true;
    }
  }
  return g_filter(data, d, e, item);
}

bp::ModalDialogResult run(bp::ModalDialog& d) {
  g_filter = d.filter;
  d.filter = &look;
  return bp::run_desktop_modal_dialog(d);
}
}  // namespace live

// Up and down arrows step the focused field by one pixel, Tab moves to the
// next field, typing replaces its selected text, Return confirms; the
// swatch is drawn in the paper colour inside its frame and the size line
// only as its group box's title.
TEST_F(NewImageDialogTest, TheLiveDialogStepsFieldsWithArrowsAndDrawsItsSwatch) {
  bp::SetModalDialogRunner(&live::run);
  width_unit = height_unit = 1;
  paper = 0x123456;
  constexpr uint8_t kUp = 126, kDown = 125;
  live::post_key(0x1E, kUp);
  live::post_key(0x1E, kUp);
  live::post_key(0x1F, kDown);
  live::post_key(9);
  for (char c : std::string("150")) live::post_key(uint8_t(c));
  live::post_key(13);
  ASSERT_EQ(run(true), 1);
  EXPECT_EQ(width, 301);
  EXPECT_EQ(height, 150);
  EXPECT_EQ(live::g_swatch_inside, 0x123456u);
  EXPECT_EQ(live::g_swatch_corner, 0u);
  EXPECT_FALSE(live::g_size_line_shown);
  bp::reset_events_for_tests();
  bp::reset_windows_for_tests();
}

TEST_F(NewImageDialogTest, CancelChangesNothingEvenAfterAColourWasPicked) {
  bp::ScriptColorPickerAnswer(bp::RGBColor16{0xFFFF, 0, 0});
  user().steps = {type(kNewImageWidth, "640"), hit(kNewImageSwatch)};
  user().end = bp::ModalDialogResult::kCancelled;
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(width, 300);
  EXPECT_EQ(paper, 0xFFFFFFu);
  EXPECT_EQ(width_unit, 2);
  EXPECT_FALSE(read_new_image_defaults(primary_file, nullptr));
}

// Numbers are typed on the Roman keyboard while the dialog is up; the
// script the user had comes back however the dialog ends.
TEST_F(NewImageDialogTest, TheKeyboardIsRomanWhileTheDialogIsUp) {
  static int16_t seen = -1;
  for (const bool ok : {true, false})
    for (const int16_t before : {int16_t(0), int16_t(1)}) {
      SCOPED_TRACE(testing::Message() << "ok " << ok << ", script " << before);
      bp::KeyScript(before);
      seen = -1;
      if (ok)
        bp::SetModalDialogRunner([](bp::ModalDialog&) {
          seen = bp::GetKeyScript();
          return bp::ModalDialogResult::kConfirmed;
        });
      else
        bp::SetModalDialogRunner([](bp::ModalDialog&) {
          seen = bp::GetKeyScript();
          return bp::ModalDialogResult::kCancelled;
        });
      EXPECT_EQ(run(), ok ? 1 : 0);
      EXPECT_EQ(seen, bp::kRomanKeyScript);
      EXPECT_EQ(bp::GetKeyScript(), before);
    }
  bp::reset_script_for_tests();
}

// A script the user switches to while the dialog is up gives way to Roman
// again at the next key typed into a number, and is the one restored.
TEST_F(NewImageDialogTest, TypingANumberAfterAScriptSwitchSwitchesBackAndKeepsIt) {
  static int16_t seen = -1;
  bp::SetModalDialogRunner([](bp::ModalDialog& d) {
    bp::KeyScript(2);
    d.focus = kNewImageWidth;
    bp::EventRecord key;
    key.what = bp::kKeyDownEvent;
    key.message = '5';
    int16_t item = 0;
    d.filter(d.item_hit_data, d, key, &item);
    seen = bp::GetKeyScript();
    return bp::ModalDialogResult::kCancelled;
  });
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(seen, bp::kRomanKeyScript);
  EXPECT_EQ(bp::GetKeyScript(), 2);
  bp::reset_script_for_tests();
}

TEST_F(NewImageDialogTest, StartsFromTheCallerInTheDefaultUnitWithoutARecord) {
  general_preferences().set_i16(gp::kUnit, 1);
  user().end = bp::ModalDialogResult::kCancelled;
  run();
  EXPECT_EQ(item_text(user().shown, kNewImageWidth), "300");
  EXPECT_EQ(user().shown.FindChoice(kNewImageWidthUnit)->chosen, 0);
  EXPECT_EQ(item_text(user().shown, kNewImageSizeLine), text(522) + "235" + kb());
}

TEST_F(NewImageDialogTest, OkStoresUnroundedPixelsInThePrimaryFile) {
  // A stored record of another size is not used, and is replaced.
  const uint8_t short_record[10] = {0, 1, 0, 0};
  int16_t id = kNewImageDefaultsId;
  ASSERT_TRUE(write_resource_bytes(primary_file, sizeof short_record, short_record,
                                   kNewImageDefaultsType, &id, "", true));
  EXPECT_FALSE(read_new_image_defaults(primary_file, nullptr));
  bp::ScriptColorPickerAnswer(bp::RGBColor16{0xFFFF, 0x8080, 0});
  user().steps = {type(kNewImageWidth, "100.4"), type(kNewImageHeight, "50"), hit(kNewImageSwatch)};
  ASSERT_EQ(run(), 1);
  EXPECT_EQ(width, 100);
  EXPECT_EQ(height, 50);
  EXPECT_EQ(paper, 0xFF8000u);
  EXPECT_EQ(width_unit, 1);
  EXPECT_FALSE(name.UTF8String().empty());

  uint8_t disk[kNewImageDefaultsSize] = {};
  ASSERT_TRUE(read_resource_by_id(primary_file, sizeof disk, disk, kNewImageDefaultsType, 0));
  // The reader may flip the record to host order; the record itself is
  // big-endian on disk, which the explicit reader sees.
  NewImageDefaults stored;
  ASSERT_TRUE(read_new_image_defaults(primary_file, &stored));
  EXPECT_EQ(int32_t(stored.width * 65536), int32_t(100.4 * 65536 + 0.5));
  EXPECT_EQ(stored.paper, 0xFF8000u);
  EXPECT_FALSE(read_new_image_defaults(settings_file, nullptr));
}

TEST_F(NewImageDialogTest, ARecordInTheSettingsFileIsUsedAndThenWrittenToThePrimary) {
  ASSERT_TRUE(write_new_image_defaults(settings_file, {1024, 256, 150, 1, 0x00FF00}));
  general_preferences().set_i16(gp::kUnit, 1);
  ASSERT_EQ(run(), 1);
  EXPECT_EQ(item_text(user().shown, kNewImageWidth), "1024");
  EXPECT_EQ(item_text(user().shown, kNewImageSizeLine), text(522) + "1" + text(84));
  EXPECT_EQ(width, 1024);
  EXPECT_EQ(resolution, 150);
  EXPECT_EQ(paper, 0x00FF00u);
  NewImageDefaults stored;
  EXPECT_TRUE(read_new_image_defaults(primary_file, &stored));
  EXPECT_EQ(stored.height, 256);
}

// A workspace load takes the resolution of the workspace's preset (the
// primary file's, else the settings file's) for new documents; without one,
// or with one the dialog would refuse, they keep theirs.
TEST_F(NewImageDialogTest, AWorkspaceLoadTakesThePresetResolutionForNewDocuments) {
  struct Case {
    const char* what;
    double in_primary;   // 0: no record there
    double in_settings;  // 0: no record there
    double expected;
  };
  const Case cases[] = {
      {"the primary file's", 150, 300, 150},
      {"the settings file's", 0, 300, 300},
      {"none", 0, 0, 72},
      {"a resolution the field refuses", 0.1, 300, 72},
      {"a resolution above the field", 20000, 0, 72},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const int16_t file : {primary_file, settings_file})
      (void)remove_resources_of_type(file, kNewImageDefaultsType);
    if (c.in_primary != 0) {
      ASSERT_TRUE(write_new_image_defaults(primary_file, {800, 600, c.in_primary, 1, 0xFFFFFF}));
    }
    if (c.in_settings != 0) {
      ASSERT_TRUE(write_new_image_defaults(settings_file, {800, 600, c.in_settings, 1, 0xFFFFFF}));
    }
    bw::views::new_document_defaults() = NewDocumentSettings{};
    take_new_image_preset();
    EXPECT_EQ(bw::views::new_document_defaults().resolution, c.expected);
    EXPECT_EQ(bw::views::new_document_defaults().width, NewDocumentSettings{}.width);
  }
  bw::views::new_document_defaults() = NewDocumentSettings{};
}

TEST_F(NewImageDialogTest, KeepValuesNeitherReadsNorWritesTheRecord) {
  ASSERT_TRUE(write_new_image_defaults(primary_file, {1024, 256, 150, 1, 0x00FF00}));
  width_unit = height_unit = 1;
  user().steps = {type(kNewImageWidth, "77")};
  ASSERT_EQ(run(true), 1);
  EXPECT_EQ(item_text(user().shown, kNewImageWidth), "300");
  EXPECT_EQ(width, 77);
  NewImageDefaults stored;
  ASSERT_TRUE(read_new_image_defaults(primary_file, &stored));
  EXPECT_EQ(stored.width, 1024);
}

TEST_F(NewImageDialogTest, UnitChangesConvertTheSizeButNotTheResolution) {
  width = 720;
  user().steps = {choose(kNewImageWidthUnit, 1), choose(kNewImageResolutionUnit, 1)};
  ASSERT_EQ(run(), 1);
  EXPECT_EQ(item_text(user().last, kNewImageWidth), "10.0");
  EXPECT_EQ(item_text(user().last, kNewImageResolution), "72.0");
  EXPECT_EQ(width_unit, 2);
  EXPECT_EQ(resolution_unit, 2);
  EXPECT_DOUBLE_EQ(resolution, 182.88);
  // 10 inches at 182.88 pixels per inch.
  EXPECT_EQ(width, 1829);
}

TEST_F(NewImageDialogTest, OkIsOffOutsideThePictureLimits) {
  struct Case {
    std::string width;
    std::string resolution;
    int16_t unit_choice;
    bool enabled;
  };
  const std::vector<Case> cases = {
      {"16382", "72.0", 0, true},
      {"16383", "72.0", 0, false},
      {"0.5", "1.0", 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    user() = User{};
    user().steps = {choose(kNewImageWidthUnit, c.unit_choice), type(kNewImageWidth, c.width),
                    type(kNewImageHeight, "16382"), type(kNewImageResolution, c.resolution)};
    user().end = bp::ModalDialogResult::kCancelled;
    run();
    EXPECT_EQ(user().last.Find(kNewImageOK)->enabled, c.enabled);
  }
}

TEST_F(NewImageDialogTest, FramesAndTheirLabelChooseMovie) {
  user().steps = {type(kNewImageFrames, "12")};
  ASSERT_EQ(run(), 1);
  EXPECT_TRUE(movie);
  EXPECT_EQ(frames, 12);
  EXPECT_TRUE(user().last.Find(kNewImageMovie)->checked);
  EXPECT_FALSE(user().last.Find(kNewImagePicture)->checked);

  user() = User{};
  user().steps = {hit(kNewImagePicture)};
  ASSERT_EQ(run(), 1);
  EXPECT_FALSE(movie);
}

TEST_F(NewImageDialogTest, AnUnreadableFieldKeepsTheDialogUp) {
  user().steps = {type(kNewImageResolution, "abc")};
  EXPECT_EQ(run(), 0);  // shown again, then cancelled
  EXPECT_EQ(user().runs, 2);
  EXPECT_EQ(width, 300);
  EXPECT_FALSE(read_new_image_defaults(primary_file, nullptr));
}

TEST_F(NewImageDialogTest, WithoutARunnerNothingIsShownOrWritten) {
  bp::SetModalDialogRunner(nullptr);
  EXPECT_EQ(run(), 0);
  EXPECT_FALSE(read_new_image_defaults(primary_file, nullptr));
}

// The product's switches without "FileNewDialog", which asks for the
// framework dialog instead.
class WithoutFileNewDialog : public Quarn::Brushwerk::Feature {
 public:
  bool IsEnabled(const std::string& key) const override {
    return key != "FileNewDialog" && Feature::IsEnabled(key);
  }
};

TEST_F(NewImageDialogTest, FileNewAsksTheDialogAndFallsBackWithoutOne) {
  NewDocumentSettings settings;
  uint32_t paper_given = 0xFFFFFF;
  std::string name_given;
  EXPECT_EQ(run_new_image_dialog_for_file_new(&settings, &paper_given, &name_given), -1);
  EXPECT_EQ(user().runs, 0);
  replace_feature_set(std::make_unique<WithoutFileNewDialog>());
  uint32_t chosen_paper = 0xFFFFFF;
  std::string chosen_name;
  user().steps = {type(kNewImageWidth, "640"), type(kNewImageFrames, "3")};
  ASSERT_EQ(run_new_image_dialog_for_file_new(&settings, &chosen_paper, &chosen_name), 1);
  EXPECT_EQ(settings.width, 640);
  EXPECT_TRUE(settings.movie);
  EXPECT_EQ(settings.frames, 3);
  EXPECT_FALSE(chosen_name.empty());
  // Nothing can show the dialog: File New goes on with the settings.
  bp::SetModalDialogRunner(nullptr);
  EXPECT_EQ(run_new_image_dialog_for_file_new(&settings, &chosen_paper, &chosen_name), -1);
  EXPECT_TRUE(bw::views::run_new_dialog(&settings, &chosen_paper, &chosen_name));
  EXPECT_EQ(settings.width, 640);
}

}  // namespace
}  // namespace new_image_dialog_test
