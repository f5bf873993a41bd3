#include "app/materials/GradientLibrary.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "BrushEngine/EngineHost.h"
#include "app/colour/ColourPicker.h"
#include "app/databinding/PaletteServices.h"
#include "app/document/compositing/PixelBlocks.h"
#include "app/materials/GradientControls.h"
#include "app/materials/GradientEditor.h"
#include "app/materials/GradientRamp.h"
#include "app/materials/LibraryScriptRecords.h"
#include "app/materials/LibrarySelectors.h"
#include "app/materials/materials_wiring.h"
#include "app/menus/PaletteProcedures.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/scriptcore/ScriptRegistry.h"
#include "app/scripts/ScriptText.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/InterfaceState.h"
#include "app/services/ResourceFileHelpers.h"
#include "app/services/StringTables.h"
#include "app/services/UpdateFlags.h"
#include "app/services/resource_files.h"
#include "app/tools/tool_fixture.h"
#include "app/workspace/ContentsManager.h"
#include "foundation/TVXResourceMap.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/clock.h"
#include "platform/os/endian.h"
#include "platform/os/paths.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/modal_dialog.h"
#include "rip/PicDB.h"
#include "support/app_alerts.h"
#include "support/script_engine.h"
#include "support/test_env.h"

namespace {

using bw::platform::LoadBE16;
using bw::platform::LoadBE32;
using bw::scriptcore::ScriptCommandDecl;

std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The name dialog as a person answers it: the names typed in turn, each
// confirmed; none left: cancelled.
std::deque<std::string> g_gradient_names_typed;
std::string g_gradient_name_offered;
bw::platform::ModalDialogResult TypeGradientName(bw::platform::ModalDialog& dialog) {
  if (g_gradient_names_typed.empty()) return bw::platform::ModalDialogResult::kCancelled;
  g_gradient_name_offered = dialog.Find(3)->text;
  dialog.Find(3)->text = g_gradient_names_typed.front();
  g_gradient_names_typed.pop_front();
  return bw::platform::ModalDialogResult::kConfirmed;
}

// The user's copy of the shipped library, opened as start-up opens it, over
// documents of the tool fixture.
class GradientLibraryTest : public tooltest::ToolFixture {
 protected:
  void SetUp() override {
    ToolFixture::SetUp();
    setenv("BRUSHWERK_RESOURCES", bwtest::SourceResources().c_str(), 1);
    reset_string_tables_for_tests();
    reset_materials_for_tests();
    ASSERT_EQ(GetContentsManager().SetUpFolders(-1, kResetNone), 0);
    // A copy left by an earlier test would carry its changes.
    const TVXStringUTF8 name = ContentFolders::GetContentPath(kContentGradientLibrary, 0);
    TVXStringUTF8 folder;
    if (GetContentsManager().GetGradientLibrary().GetUserFolderPath(folder))
      std::filesystem::remove(std::string(folder.UTF8CString()) + name.UTF8CString());
    open_startup_gradient_library();
    ASSERT_GT(gradient_library_file(), 0);
    bwtest::InstallScriptEngine();
    register_gradient_script_commands();
    InitScriptEngine();
  }
  void TearDown() override {
    bw::platform::SetModalDialogRunner(nullptr);
    g_gradient_names_typed.clear();
    reset_record_streams_for_tests();
    shutdown_gradient_library();
    reset_materials_for_tests();
    reset_contents_manager_for_tests();
    reset_string_tables_for_tests();
    clear_user_cancelled();
    ToolFixture::TearDown();
  }
  static TVXResourceMap* Map() { return ResourceMapOf(gradient_library_file()); }

  // A recording into memory; Stop gives its bytes.
  record_stream* Record() {
    record_stream* s = create_record_stream(StreamMedium::kMemory);
    s->flags |= kStreamWriting | kStreamRecording;
    return s;
  }
  static std::vector<uint8_t> Stop(record_stream* s) {
    std::vector<uint8_t> bytes(s->block.begin(), s->block.begin() + s->write_position);
    finish_record_stream(s);
    delete s;
    return bytes;
  }
  static std::vector<uint8_t> Import(const std::string& text, bool* ok) {
    record_stream* s = create_record_stream(StreamMedium::kMemory);
    *ok = import_text_script_bytes(s, std::vector<uint8_t>(text.begin(), text.end()));
    finish_record_stream(s);
    std::vector<uint8_t> bytes = record_stream_bytes(s);
    delete s;
    return bytes;
  }
  static std::string Export(const std::vector<uint8_t>& records) {
    record_stream* s = open_memory_record_stream(records);
    std::string text;
    export_script_as_text(s, &text, false);
    close_record_stream(s);
    delete s;
    return text;
  }
  static bool Play(const std::vector<uint8_t>& record, int32_t version = 0) {
    const ScriptCommandDecl* decl =
        bw::scriptcore::script_command_decl_of_type(int16_t(LoadBE16(record.data())));
    if (decl == nullptr || decl->entries.play == nullptr) return false;
    bw::scriptcore::ScriptPlayback playback;
    playback.version = version;
    return decl->entries.play(record.data(), record.size(), playback);
  }
  static std::vector<uint8_t> ChoiceRecord(const std::string& library, const std::string& name) {
    return material_scripts::choice_record(bw::scriptcore::kRecordGradation, library, name);
  }
};

// A palette rectangle as the gradient's procedures see it: its pixel block,
// and the angle each "Grad Preview" redraw found.
struct GradientItem : Quarn::Brushwerk::DataBinding::PaletteValueObject, ColourPickerItem {
  GradientItem(int16_t h, int16_t w)
      : pixels(size_t(h) * size_t(w), 0x12345678u), rect{0, 0, h, w} {}
  QDRect picker_item_rect() const override { return rect; }
  PixelBlockRef picker_item_pixels() override { return pixel_record(rect, pixels.data()); }
  void Refresh(bool) override { angles.push_back(gradient_options().angle); }
  uint32_t at(int32_t x, int32_t y) const { return pixels[size_t(y * rect.right + x)]; }
  std::vector<uint32_t> pixels;
  QDRect rect;
  std::vector<int32_t> angles;
};

// The palette's ramp strip and preview square show the current gradient;
// held down, the preview turns by the spirality a step at a time and turns
// back on release.
TEST_F(GradientLibraryTest, ThePalettesStripAndPreviewShowTheGradientAndThePreviewSpins) {
  namespace menus = Quarn::Brushwerk::Menus;
  namespace bp = bw::platform;
  bind_gradient_palette_procedures();
  ensure_current_gradient();
  GradientItem strip(6, 40);
  const menus::RectDrawProc draw_strip = menus::rect_program_draw_proc("Linear Grad");
  ASSERT_NE(draw_strip, nullptr);
  draw_strip(&strip, strip.rect, 3, nullptr);
  EXPECT_EQ(strip.at(0, 0), 0x12345678u) << "nothing outside the pixel phase";
  draw_strip(&strip, strip.rect, 2, nullptr);
  EXPECT_NE(strip.at(0, 3), 0x12345678u);
  EXPECT_NE(strip.at(0, 3) & 0xFFFFFF, strip.at(39, 3) & 0xFFFFFF) << "the ramp runs across";
  EXPECT_EQ(strip.at(5, 0), strip.at(5, 5)) << "every row alike";

  GradientItem square(32, 32);
  menus::rect_program_draw_proc("Current Grad")(&square, square.rect, 2, nullptr);
  int32_t untouched = 0;
  for (uint32_t p : square.pixels) untouched += p == 0x12345678u ? 1 : 0;
  EXPECT_EQ(untouched, 0);

  const int32_t angle = gradient_options().angle;
  gradient_options().spirality = 2 * 65536;
  register_data_source_listener(true, 207, &square);
  square.angles.clear();
  // Held still for four ticks of the virtual clock, then released.
  bp::SetVirtualTickCount(1000);
  bp::PointerEvent up;
  up.kind = bp::kMouseUp;
  up.hasLocation = true;
  up.timeSeconds = 1004 / 60.0;
  bp::PostPointerEvent(up);
  const menus::RectClickProc spin = menus::rect_program_click_proc("Animate Grad Square");
  ASSERT_NE(spin, nullptr);
  EXPECT_TRUE(spin(&square, bp::EventRecord{}));
  register_data_source_listener(false, 207, &square);
  bp::ClearVirtualTickCount();
  bp::reset_events_for_tests();
  EXPECT_EQ(square.angles,
            (std::vector<int32_t>{angle + 6144, angle + 12288, angle + 18432, angle}));
  EXPECT_EQ(gradient_options().angle, angle);
}

TEST_F(GradientLibraryTest, TheShippedLibraryOpensWithAnIconPerGradient) {
  TVXResourceMap* map = Map();
  const int32_t ramps = map->CountOf(kGradientItemType);
  ASSERT_GE(ramps, 4);
  EXPECT_EQ(map->CountOf(kGradientIconType), ramps);
  for (int32_t i = 1; i <= ramps; ++i) {
    TVXResource* icon = nullptr;
    ASSERT_EQ(map->GetByIndex(kGradientIconType, i, &icon, true), kVXNoErr);
    // {0, 0, 30, 30} and 900 pixels.
    ASSERT_EQ(icon->Size(), 8u + 30 * 30 * 4);
    EXPECT_EQ(LoadBE16(static_cast<const uint8_t*>(icon->Data()) + 4), 30);
    icon->Release();
  }
  CGradSelector& selector = GetGradSelector();
  EXPECT_EQ(selector.GetItemCount(), ramps);
  EXPECT_EQ(selector.GetItemName(selector.SelectedIndex()), current_gradient_name());
  // The first shipped gradient is the two-colour one.
  EXPECT_EQ(gradient_names().front(), "Two-Point");
  EXPECT_EQ(current_gradient_ramp()->count, kTwoColourRamp);

  ASSERT_TRUE(select_gradient("Spectrum").ok());
  EXPECT_EQ(current_gradient_name(), "Spectrum");
  EXPECT_EQ(current_gradient_ramp()->colours.size(), 7u);
  EXPECT_EQ(gradient_options().spirality, 0x10000);
  EXPECT_FALSE(select_gradient("No Such Gradient").ok());
  EXPECT_EQ(current_gradient_name(), "Spectrum");

  std::unique_ptr<Quarn::Brushwerk::Commands::CCommand> command = selector.MakeItemCommand(0);
  ASSERT_NE(command, nullptr);
  EXPECT_STREQ(command->ClassName(), "Quarn::Brushwerk::Commands::CCmdSetGrad");
  // The cell picture leaves the current gradient as it was.
  bw::platform::Handle picture = selector.CellPicture(1, 64, 64);
  ASSERT_NE(picture, nullptr);
  bw::platform::DisposeHandle(picture);
  EXPECT_EQ(current_gradient_ramp()->colours.size(), 7u);
}

TEST_F(GradientLibraryTest, IconsFollowTheRampsAndOrphansGo) {
  TVXResourceMap* map = Map();
  const int32_t ramps = map->CountOf(kGradientItemType);
  TVXString255 orphan;
  orphan = std::string("Gone");
  const std::vector<uint8_t> blank(8 + 3600, 0);
  ASSERT_TRUE(put_resource_bytes(map, kGradientIconType, 999, orphan, blank.data(),
                                 uint32_t(blank.size())));
  // A ramp without its icon is not offered until the icons are updated.
  GradientRamp list;
  list.kind = 2;
  list.count = 3;
  list.colours = {0xFF0000, 0x00FF00, 0x0000FF};
  const std::vector<uint8_t> bytes = write_gradient_resource(list);
  TVXString255 title;
  title = std::string("Three");
  ASSERT_TRUE(put_resource_bytes(map, kGradientItemType, 4000, title, bytes.data(),
                                 uint32_t(bytes.size())));
  refresh_gradient_selector();
  EXPECT_FALSE(GetGradSelector().SelectByName("Three"));
  update_gradient_icons();
  EXPECT_EQ(map->CountOf(kGradientIconType), ramps + 1);
  TVXResource* gone = nullptr;
  EXPECT_NE(map->Get(kGradientIconType, 999, &gone, false), kVXNoErr);
  refresh_gradient_selector();
  EXPECT_TRUE(GetGradSelector().SelectByName("Three"));
}

TEST_F(GradientLibraryTest, CaptureTakesTheLongerSideOfTheTarget) {
  struct Case {
    int width, height;
  };
  for (const Case c : {Case{300, 20}, Case{20, 300}, Case{40, 40}}) {
    canvas* doc = Document(c.width, c.height);
    TilePicture* plane = colour_plane_of(doc);
    // The top row counts up in red, the left column in blue.
    std::vector<uint32_t> row(size_t(c.width));
    for (int x = 0; x < c.width; ++x) row[size_t(x)] = uint32_t(x % 256) << 16;
    ASSERT_TRUE(WritePictureRow(plane, 0, 0, c.width, row.data()));
    for (int y = 1; y < c.height; ++y) {
      const uint32_t px = uint32_t(y % 256);
      ASSERT_TRUE(WritePictureRow(plane, y, 0, 1, &px));
    }
    const std::string name = "Captured " + std::to_string(c.width);
    ASSERT_TRUE(capture_gradient(name, false).ok()) << c.width;
    const GradientRamp* ramp = current_gradient_ramp();
    ASSERT_NE(ramp, nullptr);
    EXPECT_EQ(ramp->kind, 2);
    const int count = std::max(c.width, c.height);
    ASSERT_EQ(ramp->count, count);
    ASSERT_EQ(ramp->colours.size(), size_t(count));
    if (c.width > c.height)
      EXPECT_EQ(ramp->colours[299], uint32_t(299 % 256) << 16);
    else
      EXPECT_EQ(ramp->colours[count - 1], uint32_t((count - 1) % 256));
    EXPECT_EQ(current_gradient_name(), name);
    EXPECT_EQ(gradient_names().back(), name);
  }
}

TEST_F(GradientLibraryTest, SavingUnderATakenNameAsksAndCancelLeavesTheFileAsItWas) {
  bwtest::AppAlerts alerts({174, 335});
  bw::platform::SetModalDialogRunner(&TypeGradientName);
  ASSERT_TRUE(select_gradient("Spectrum").ok());
  const std::string path = get_gradient_library_path();
  const std::vector<uint8_t> before = FileBytes(path);
  alerts.answer = 2;
  g_gradient_names_typed = {std::string(32, 'x'), "Sunset"};
  EXPECT_TRUE(save_gradient_command().cancelled());
  EXPECT_EQ(g_gradient_name_offered, std::string(32, 'x'));  // the long name came back
  EXPECT_EQ(alerts.run_ids(), (std::vector<int16_t>{335, 174}));
  EXPECT_EQ(FileBytes(path), before);
  // A new name adds the gradient with its icon and chooses it.
  g_gradient_names_typed = {"Spectrum Copy"};
  ASSERT_TRUE(save_gradient_command().ok());
  EXPECT_EQ(g_gradient_name_offered, "Spectrum");
  EXPECT_EQ(current_gradient_name(), "Spectrum Copy");
  EXPECT_EQ(Map()->CountOf(kGradientIconType), Map()->CountOf(kGradientItemType));
  EXPECT_EQ(GetGradSelector().GetItemName(GetGradSelector().SelectedIndex()), "Spectrum Copy");
}

TEST_F(GradientLibraryTest, OptionsTextStoresRadiansAndPrintsDegrees) {
  bool ok = false;
  const std::vector<uint8_t> records =
      Import("gradation_options type 3 order 1 angle 90 spirality 1.5\n", &ok);
  ASSERT_TRUE(ok);
  ASSERT_EQ(records.size(), 20u);
  EXPECT_EQ(LoadBE16(&records[8]), 3);
  EXPECT_EQ(LoadBE16(&records[10]), 1);
  EXPECT_EQ(LoadBE32(&records[12]), 102944u);
  EXPECT_EQ(LoadBE32(&records[16]), 98304u);
  EXPECT_NE(Export(records).find("gradation_options type 3 order 1 angle   90.00 spirality  1.500"),
            std::string::npos)
      << Export(records);
  // Values beyond their ranges are held to them.
  EXPECT_EQ(LoadBE32(&Import("gradation_options type 1 order 0 angle 400 spirality 11\n", &ok)[16]),
            uint32_t(10 * 65536));
  for (const char* bad : {"gradation_options type 1 order 0 angle 10\n",
                          "gradation_options type 1 order 0 angle 10 spirality 1 more\n"}) {
    Import(bad, &ok);
    EXPECT_FALSE(ok) << bad;
  }
  // Played, the options go to the current ramp and are recorded again.
  record_stream* s = Record();
  ASSERT_TRUE(Play(records));
  EXPECT_EQ(gradient_options().angle, 102944);
  EXPECT_EQ(gradient_options().type, 3);
  EXPECT_EQ(current_gradient_ramp()->order, 1);
  EXPECT_EQ(Stop(s), records);
}

TEST_F(GradientLibraryTest, AChoiceIsRecordedUnderTheCanonicalLibraryNameAndPlaysBack) {
  record_stream* s = Record();
  ASSERT_TRUE(select_gradient("Sea").ok());
  const std::vector<uint8_t> recorded = Stop(s);
  EXPECT_EQ(recorded, ChoiceRecord("Brushwerk Gradients", "Sea"));
  EXPECT_NE(Export(recorded).find("gradation \"Brushwerk Gradients\" \"Sea\""), std::string::npos);
  EXPECT_EQ(take_update_flags() & kGradientChoiceRecorded, kGradientChoiceRecorded);

  ASSERT_TRUE(select_gradient("Fire").ok());
  ASSERT_TRUE(Play(recorded));
  EXPECT_EQ(current_gradient_name(), "Sea");
  // A gradient the library lacks: the user is asked (no dialog here: stop).
  EXPECT_FALSE(Play(ChoiceRecord("Brushwerk Gradients", "Missing")));
  EXPECT_TRUE(user_cancelled());
  clear_user_cancelled();
  // Only plain file names: a name reaching outside the folder is refused.
  for (const char* evil : {"../Gradients", "/tmp/Gradients", "..", "sub/Gradients"}) {
    EXPECT_FALSE(Play(ChoiceRecord(evil, "Sea"))) << evil;
    clear_user_cancelled();
    EXPECT_FALSE(ensure_gradient_in_library(false, evil, "Sea", nullptr).ok()) << evil;
  }
  EXPECT_EQ(get_gradient_library_path().find(".."), std::string::npos);
}

// The hexadecimal digits of each "hex_data" line of a text.
std::vector<size_t> HexLineDigits(const std::string& text) {
  std::vector<size_t> digits;
  size_t at = 0;
  while ((at = text.find("hex_data", at)) != std::string::npos) {
    const size_t end = text.find('\n', at);
    size_t n = 0;
    for (size_t i = at + 8; i < std::min(end, text.size()); ++i)
      if (std::isxdigit(static_cast<unsigned char>(text[i]))) ++n;
    digits.push_back(n);
    at = end == std::string::npos ? text.size() : end;
  }
  return digits;
}

TEST_F(GradientLibraryTest, ABodyTravelsBeforeTheChoiceAndMakesAMissingGradient) {
  GradientRamp list;
  list.kind = 2;
  list.count = 17;
  for (int i = 0; i < 17; ++i) list.colours.push_back(uint32_t(i * 0x0F0F0F));
  const std::vector<uint8_t> bytes = write_gradient_resource(list);
  ASSERT_EQ(bytes.size(), 100u);
  TVXString255 title;
  title = std::string("Body");
  ASSERT_TRUE(put_resource_bytes(Map(), kGradientItemType, 500, title, bytes.data(), 100));
  update_gradient_icons();
  refresh_gradient_selector();
  set_recording_item_bodies(true);
  record_stream* s = Record();
  ASSERT_TRUE(select_gradient("Body").ok());
  set_recording_item_bodies(false);
  const std::vector<uint8_t> recorded = Stop(s);
  ASSERT_GT(recorded.size(), 100u);
  EXPECT_EQ(LoadBE16(&recorded[0]), bw::scriptcore::kRecordGradationBody);
  const std::string text = Export(recorded);
  EXPECT_NE(text.find("gradation_body \"Brushwerk Gradients\" \"Body\" size 100\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(HexLineDigits(text), (std::vector<size_t>{128, 72}));
  bool ok = false;
  EXPECT_EQ(Import(text, &ok), recorded);
  EXPECT_TRUE(ok);

  // Played where the library lacks the gradient, the body makes it and the
  // choice chooses it.
  TVXResource* r = nullptr;
  ASSERT_EQ(Map()->GetByName(kGradientItemType, title, &r, false), kVXNoErr);
  Map()->Remove(r);
  r->Release();
  update_gradient_icons();
  ASSERT_TRUE(select_gradient("Sea").ok());
  const size_t body_size = LoadBE32(&recorded[4]);
  const std::vector<uint8_t> body(recorded.begin(), recorded.begin() + long(body_size));
  const std::vector<uint8_t> choice(recorded.begin() + long(body_size), recorded.end());
  ASSERT_TRUE(Play(body));
  ASSERT_TRUE(Play(choice));
  EXPECT_EQ(current_gradient_name(), "Body");
  EXPECT_EQ(current_gradient_ramp()->colours.size(), 17u);
}

// A gradient named in a script by a text of the gradients' substitution
// table is the library's item stored under that text's reference; a body
// of such a name that the library lacks is added under the reference.
TEST_F(GradientLibraryTest, AGradientNamedByATextOfItsTableIsTheItemOfItsReference) {
  namespace fs = std::filesystem;
  const fs::path copy = bwtest::FreshDir("gradient_names") / "resources";
  fs::copy(bwtest::SourceResources(), copy, fs::copy_options::recursive);
  {
    const std::string strings = (copy / "Brushwerk.rsrc").string();
    const int16_t file = OpenResFileAtPath(TVXStringUTF8(strings.c_str()), kResPermReadWrite, true);
    ASSERT_GT(file, 0);
    const std::string table = svctest::str_list({"Dawn", "Dusk"});
    ASSERT_TRUE(put_resource_bytes(ResourceMapOf(file), bw::platform::FourCC("STR#"), 17503,
                                   TVXString255(), table.data(), uint32_t(table.size())));
    CloseResFile(file);
  }
  setenv("BRUSHWERK_RESOURCES", copy.c_str(), 1);
  reset_string_tables_for_tests();
  ASSERT_TRUE(IsStringSubstitutionAvailable());

  GradientRamp two;
  two.kind = 1;
  two.count = 2;
  two.colours = {0x102030, 0x405060};
  const std::vector<uint8_t> bytes = write_gradient_resource(two);
  TVXString255 title;
  title = std::string("<str t=17503 i=002>");
  ASSERT_TRUE(put_resource_bytes(Map(), kGradientItemType, 600, title, bytes.data(),
                                 uint32_t(bytes.size())));
  const std::string library = bw::platform::NameOfPath(get_gradient_library_path());
  EXPECT_TRUE(ensure_gradient_in_library(true, library, "Dusk", nullptr).value());
  EXPECT_FALSE(ensure_gradient_in_library(true, library, "Dawn", nullptr).value());
  EXPECT_TRUE(ensure_gradient_in_library(false, library, "Dawn", &bytes).value());
  EXPECT_TRUE(ensure_gradient_in_library(true, library, "<str t=17503 i=001>", nullptr).value());
  TVXResource* r = nullptr;
  title = std::string("Dawn");
  EXPECT_NE(Map()->GetByName(kGradientItemType, title, &r, false), kVXNoErr);

  setenv("BRUSHWERK_RESOURCES", bwtest::SourceResources().c_str(), 1);
  reset_string_tables_for_tests();
}

TEST_F(GradientLibraryTest, GradientsAScriptBringsGetIdsFrom1024) {
  GradientRamp list;
  list.kind = 2;
  list.count = 2;
  list.colours = {0x123456, 0x654321};
  const std::vector<uint8_t> data = write_gradient_resource(list);
  Result<bool> there = ensure_gradient_in_library(true, "Brushwerk Gradients", "Brought", &data);
  ASSERT_TRUE(there.ok());
  EXPECT_FALSE(there.value());
  there = ensure_gradient_in_library(false, "Brushwerk Gradients", "Brought", &data);
  ASSERT_TRUE(there.ok() && there.value());
  TVXResource* r = nullptr;
  TVXString255 title;
  title = std::string("Brought");
  ASSERT_EQ(Map()->GetByName(kGradientItemType, title, &r, false), kVXNoErr);
  EXPECT_GE(r->Id(), 1024);
  r->Release();
  EXPECT_TRUE(GetGradSelector().SelectByName("Brought"));  // the open library was listed

  // Another library of the folder is made when missing, and found after.
  const std::string other = bw::platform::FolderPartOfPath(get_gradient_library_path()) + "More";
  std::filesystem::remove(other);
  ASSERT_TRUE(ensure_gradient_in_library(false, "More", "Brought", &data).value());
  EXPECT_TRUE(std::filesystem::exists(other));
  EXPECT_TRUE(ensure_gradient_in_library(true, "More", "Brought", nullptr).value());
  std::filesystem::remove(other);

  // The settings file's name means the settings file, never a library made
  // under that name in the folder; while it is not open the gradient is not
  // there and cannot be added.
  const std::string settings =
      ContentFolders::GetContentPath(kContentGradientAndWeaveFolder, 0).UTF8CString();
  ASSERT_FALSE(settings.empty());
  if (GetContentsManager().GetSettingsFile().GetRefNum() <= 0) {
    there = ensure_gradient_in_library(true, settings, "Brought", &data);
    ASSERT_TRUE(there.ok());
    EXPECT_FALSE(there.value());
    EXPECT_FALSE(ensure_gradient_in_library(false, settings, "Brought", &data).ok());
    EXPECT_FALSE(std::filesystem::exists(
        bw::platform::FolderPartOfPath(get_gradient_library_path()) + settings));
  }
}

TEST_F(GradientLibraryTest, ExpressInImageMapsTheCanvasAndIsRecordedWithItsBias) {
  canvas* doc = Document(4, 1);
  TilePicture* plane = colour_plane_of(doc);
  const uint32_t before[4] = {0x12000000, 0x34FFFFFF, 0x56000000, 0x78FFFFFF};
  ASSERT_TRUE(WritePictureRow(plane, 0, 0, 4, before));
  GradientRamp list;
  list.kind = 2;
  list.count = 2;
  list.colours = {0xFF0000, 0x0000FF};
  set_current_gradient_ramp(list);
  set_express_in_image_bias(0);
  record_stream* s = Record();
  ASSERT_TRUE(express_in_image(false).ok());
  const std::vector<uint8_t> recorded = Stop(s);
  uint32_t after[4] = {};
  ASSERT_TRUE(ReadPictureRow(plane, 0, 0, 4, after));
  // Black takes the colour at 0 and white the colour at 1.0; the top byte
  // stays.
  EXPECT_EQ(after[0], 0x12FF0000u);
  EXPECT_EQ(after[1], 0x340000FFu);
  EXPECT_EQ(after[3], 0x780000FFu);
  ASSERT_EQ(recorded.size(), 20u);
  EXPECT_EQ(LoadBE16(&recorded[0]), bw::scriptcore::kRecordNewExpressInImage);
  bool ok = false;
  const std::vector<uint8_t> half = Import("new_express_in_image bias 0.5\n", &ok);
  ASSERT_TRUE(ok);
  EXPECT_NE(Export(half).find("new_express_in_image bias  0.50000"), std::string::npos)
      << Export(half);
  Import("new_express_in_image bias 1.5\n", &ok);
  EXPECT_TRUE(ok);  // held to 1.0
}

// --- The editor ---------------------------------------------------------------

class GradientEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_materials_for_tests();
    set_current_colours(0x0000FF, 0xFFFFFF);
  }
  void TearDown() override { reset_materials_for_tests(); }
  static void List(int n) {
    GradientRamp ramp;
    ramp.kind = 2;
    ramp.count = int16_t(n);
    for (int i = 0; i < n; ++i) ramp.colours.push_back(uint32_t(i * 0x010101));
    set_current_gradient_ramp(ramp);
  }
  static GradientEditorState& E() { return gradient_editor(); }
};

TEST_F(GradientEditorTest, LoadingMakesPointsFromTheRamp) {
  List(30);  // too many colours for points: the two defaults
  load_ramp_points();
  ASSERT_EQ(E().count, 2);
  EXPECT_EQ(E().points[0].colour, 0xFFFFFFu);
  EXPECT_EQ(E().points[1].colour, 0x0000FFu);
  EXPECT_EQ(E().points[1].position, 0x10000);
  List(5);
  load_ramp_points();
  ASSERT_EQ(E().count, 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(E().points[size_t(i)].position, i * 0x4000) << i;
    EXPECT_EQ(E().points[size_t(i)].colour, uint32_t(i * 0x010101));
  }
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(E().segments[size_t(i)].flags, kSegmentLinear);
    EXPECT_EQ(E().segments[size_t(i)].blend, kBlendRgb);
  }
  // Stored, the ramp is a control-point ramp of those points that keeps
  // its type.
  store_ramp_points();
  EXPECT_EQ(current_gradient_ramp()->kind, kControlPointRamp);
  EXPECT_EQ(current_gradient_ramp()->count, 5);
  EXPECT_EQ(write_gradient_resource(*current_gradient_ramp()).size(), 24u + 24 * 5);
}

TEST_F(GradientEditorTest, TwentyFourPointsSurviveAReopenAndMoreAreNeverCopied) {
  List(24);
  load_ramp_points();
  store_ramp_points();
  E() = GradientEditorState{};
  load_ramp_points();
  EXPECT_EQ(E().count, 24);
  EXPECT_EQ(E().points[23].position, 0x10000);
  // A stored ramp of more points than the editor holds is left alone.
  GradientRamp big;
  big.kind = kControlPointRamp;
  big.count = 30;
  for (int i = 0; i < 30; ++i) big.points.push_back(RampPoint{0, i * 2000, 0, 0});
  big.segments.resize(29);
  set_current_gradient_ramp(big);
  copy_ramp_points_from_current();
  EXPECT_EQ(E().count, 24);
  load_ramp_points();
  EXPECT_EQ(E().count, 2);
}

TEST_F(GradientEditorTest, ClicksAddPointsInsideTheBarOnlyAndAtMost24) {
  List(2);
  load_ramp_points();
  store_ramp_points();
  const int32_t v = kBarTop + 4;
  // The first and last columns are positions 0 and 1.0: nothing is added.
  EXPECT_FALSE(editor_press_bar(kBarLeft, v, false));
  EXPECT_FALSE(editor_press_bar(kBarLeft + kBarSpan, v, false));
  EXPECT_EQ(E().count, 2);
  ASSERT_TRUE(editor_press_bar(kBarLeft + 92, v, false));
  EXPECT_EQ(E().count, 3);
  EXPECT_EQ(E().selected_point, 1);
  EXPECT_EQ(E().points[1].position, bar_position_of(92));
  // The new point takes the ramp's colour there (grey between black and
  // the list's second colour).
  EXPECT_EQ(E().points[1].colour & 0xFF, 0u);
  for (int c = 1; E().count < kMostRampPoints; ++c) editor_press_bar(kBarLeft + 2 * c, v, false);
  EXPECT_FALSE(editor_press_bar(kBarLeft + 150, v, false));
  EXPECT_EQ(E().count, kMostRampPoints);
  EXPECT_EQ(current_gradient_ramp()->count, kMostRampPoints);
}

TEST_F(GradientEditorTest, DraggingPastANeighbourSwapsAndTheSelectionFollows) {
  List(4);  // points at 0, 1/3, 2/3, 1
  load_ramp_points();
  store_ramp_points();
  const uint32_t dragged = E().points[1].colour;
  const int32_t x1 = kBarLeft + bar_column_of(E().points[1].position);
  ASSERT_TRUE(editor_press_bar(x1, kBarBottom, false));
  EXPECT_EQ(E().selected_point, 1);
  editor_drag_to(kBarLeft + 170);
  EXPECT_EQ(E().selected_point, 2);
  EXPECT_EQ(E().points[2].colour, dragged);
  EXPECT_LT(E().points[1].position, E().points[2].position);
  // The ends never move: dragging past the last point stops before it.
  editor_drag_to(kBarRight + 50);
  EXPECT_EQ(E().selected_point, 2);
  EXPECT_EQ(E().points[3].position, 0x10000);
  // Delete takes the selected inner point away.
  ASSERT_TRUE(editor_key(127));
  EXPECT_EQ(E().count, 3);
  EXPECT_EQ(E().selected_point, -1);
}

TEST_F(GradientEditorTest, TheLinearBoxSetsOrClearsEverySegment) {
  List(4);
  load_ramp_points();
  ASSERT_TRUE(E().linear);
  editor_toggle_linear();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(E().segments[size_t(i)].flags & kSegmentLinear, 0) << i;
  editor_select_point(1);
  editor_set_bias_value(0);
  EXPECT_EQ(E().points[1].bias, 0x30000);
  EXPECT_EQ(slider_from_bias(0x10000), 0xAAAB);
  editor_toggle_linear();
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(E().segments[size_t(i)].flags & kSegmentLinear, kSegmentLinear) << i;
}

TEST_F(GradientEditorTest, ExpressMapsLuminanceThroughTheTableKeepingTheTopByte) {
  std::vector<uint32_t> table(kGradientTableEntries);
  for (size_t i = 0; i < table.size(); ++i) table[i] = uint32_t(i);
  struct Case {
    uint32_t pixel;
    double bias;
    uint32_t expected;
  } cases[] = {
      {0xAB000000, 0, 0xAB000000},           // black: the colour at 0
      {0x12FFFFFF, 0, 0x12000000 | 4096},    // white: the colour at 1.0
      {0x00000000, 0.5, 2048},               // black with bias 0.5: at 0.5
      {0xFFFFFFFF, 0.5, 0xFF000000 | 2048},  // the ramp wraps around
  };
  for (const Case& c : cases) {
    uint32_t px = c.pixel;
    express_row(&px, 1, table.data(), int32_t(std::trunc(c.bias * 65536 + 0.5)));
    EXPECT_EQ(px, c.expected) << std::hex << c.pixel << " " << c.bias;
  }
}

}  // namespace

namespace {

TEST(GradientAngleRing, AnglesTurnCounterClockwiseFromTheRight) {
  struct Case {
    int32_t dx, dy_up, angle;
  } cases[] = {{1, 0, 0}, {1, 1, 51472}, {0, 1, 102944}, {-1, 0, 205888}, {0, -1, 308832}};
  for (const Case& c : cases)
    EXPECT_NEAR(ring_angle_at(c.dx, c.dy_up), c.angle, 1) << c.dx << "," << c.dy_up;
  // Degrees as the palette shows them.
  EXPECT_EQ(gradient_angle_degrees(102944), 90);
  EXPECT_EQ(gradient_angle_degrees(-5), 0);
  EXPECT_EQ(gradient_angle_degrees(kFullTurn - 100), 359);
  // The knob on a 100-pixel ring, 6 pixels inside its edge.
  EXPECT_EQ(angle_knob_centre(QDRect{0, 0, 100, 100}, 0), (QDPoint{50, 94}));
  EXPECT_EQ(angle_knob_centre(QDRect{0, 0, 100, 100}, 102944), (QDPoint{6, 50}));
}

TEST(GradientAngleRing, OneCounterClockwiseTurnAddsOneToTheSpirality) {
  int32_t spirality = 0, angle = 0;
  for (int step = 1; step <= 16; ++step) {
    const int32_t next = (step * kFullTurn / 16) % kFullTurn;
    spirality += spirality_step(angle, next);
    angle = next;
  }
  EXPECT_NEAR(spirality, 65536, 16);
  // Across zero the shorter way round counts: a little clockwise.
  EXPECT_LT(spirality_step(1000, kFullTurn - 1000), 0);
  EXPECT_GT(spirality_step(kFullTurn - 1000, 1000), 0);
}

}  // namespace
