// Looks as scripts: saving the state as a look, naming it (dialog 94,
// alert 335, alert 95), importing text, printing and playing a look, and the
// services the looks library reaches them through.
#include "app/scripts/LookScripts.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "app/brushes/BrushAlerts.h"
#include "app/brushes/LookText.h"
#include "app/brushes/LooksLibrary.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptRecord.h"
#include "app/scripts/ScriptLibrary.h"
#include "app/scripts/scripts_wiring.h"
#include "app/services/Alerts.h"
#include "foundation/TVXResourceMap.h"
#include "foundation/TVXStringUTF8.h"
#include "foundation/VXFile.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/endian.h"
#include "platform/os/seams.h"
#include "platform/toolbox/modal_dialog.h"
#include "support/script_engine.h"
#include "support/shipped_resources.h"
#include "support/test_env.h"

using namespace bw::scriptcore;

namespace look_scripts_test {
namespace {

namespace fs = std::filesystem;
using bw::platform::FourCC;

struct Scripted {
  std::deque<std::optional<std::string>> names;  // nullopt: Cancel
  std::deque<int16_t> alert_answers;
  std::vector<int16_t> alerts;  // every alert shown, in order
};
Scripted& scripted() {
  static Scripted s;
  return s;
}

bw::platform::ModalDialogResult AnswerNameDialog(bw::platform::ModalDialog& dialog) {
  auto& names = scripted().names;
  if (dialog.resource_id != kLookNameDialog || names.empty() || !names.front()) {
    if (!names.empty()) names.pop_front();
    return bw::platform::ModalDialogResult::kCancelled;
  }
  dialog.Find(kLookNameItem)->text = *names.front();
  names.pop_front();
  return bw::platform::ModalDialogResult::kConfirmed;
}

int16_t AnswerAlert(bw::platform::Alert& alert) {
  // A numbered message comes in the message alert: the watcher has it.
  if (alert.resource_id == kMessageAlert && alert.kind == bw::platform::AlertKind::kStop) return 1;
  scripted().alerts.push_back(alert.resource_id);
  auto& answers = scripted().alert_answers;
  if (answers.empty()) return 2;
  const int16_t a = answers.front();
  answers.pop_front();
  return a;
}

class LookScripts : public ::testing::Test {
 protected:
  void SetUp() override {
    scripted() = Scripted{};
    set_shown_message_watcher([](int16_t id) { scripted().alerts.push_back(id); });
    reset_scripts_for_tests();
    bwtest::InstallScriptEngine();
    reset_looks_library_for_tests();
    dir_ = fs::temp_directory_path() / ("bw_look_scripts_" + std::to_string(getpid()));
    fs::create_directories(dir_);
    // The application's alerts (95 and 501 among them).
    app_file_ = bwtest::OpenShippedResourceFile();
    ASSERT_GT(app_file_, 0);
    const std::string path = (dir_ / "Looks").string();
    TVXFileHolder h;
    CreateVXFile(&h);
    TVXStringUTF8 p;
    p.SetUTF8(path.c_str());
    h->SetPath(p, false);
    ASSERT_EQ(CreateResourceFile(h.get(), kLooksFileType, FourCC("QZPC")), kVXNoErr);
    ASSERT_TRUE(open_look_resource_file(path));
    bw::platform::SetModalDialogRunner(&AnswerNameDialog);
    bw::platform::SetAlertRunner(&AnswerAlert);
  }
  void TearDown() override {
    bw::platform::SetModalDialogRunner(nullptr);
    bw::platform::SetAlertRunner(nullptr);
    close_looks_library();
    if (app_file_ > 0) CloseResFile(app_file_);
    reset_scripts_for_tests();
    reset_looks_library_for_tests();
    fs::remove_all(dir_);
    bw::seams::install(DocumentScriptServices{});
    bw::seams::install(LooksScriptServices{});
    bw::seams::install(LookTextServices{});
  }
  TVXResourceMap* Map() { return ResourceMapOf(looks_file_refnum()); }
  int32_t Count(uint32_t type) { return Map()->CountOf(type); }
  std::string WriteText(const std::string& name, const std::string& text) {
    const std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // The record types of the look's chain, in order.
  std::vector<int16_t> ChainTypes(int16_t id) {
    record_stream* s = open_chain_record_stream(ChainKind::kLook, looks_file_refnum(), id);
    std::vector<int16_t> types;
    if (s == nullptr) return types;
    ScriptRecordHeader h;
    while (session_get_bytes(s, &h, kScriptRecordHeaderBytes, kSwapHeader) == 0) {
      types.push_back(h.type);
      if (!skip_record_payload(s, h)) break;
    }
    close_record_stream(s);
    delete s;
    return types;
  }
  fs::path dir_;
  int16_t app_file_ = -1;
};

TEST_F(LookScripts, SavedStateIsANamedChainBeginningWithItsMark) {
  scripted().names = {std::string("Dawn")};
  std::string name;
  int16_t id = 0;
  ASSERT_TRUE(create_look_from_state(&name, &id));
  EXPECT_EQ(name, "Dawn");
  int16_t found = 0;
  ASSERT_TRUE(look_script_id(Map(), "Dawn", &found));
  EXPECT_EQ(found, id);
  const std::vector<int16_t> types = ChainTypes(id);
  ASSERT_GE(types.size(), 2u);
  EXPECT_EQ(types[0], 132);  // "is_brushwerk_3"
  EXPECT_EQ(types[1], 263);  // "script_version_number"
}

TEST_F(LookScripts, CancelledNameLeavesNothingInTheLibrary) {
  scripted().names = {std::nullopt};
  std::string name;
  EXPECT_FALSE(create_look_from_state(&name, nullptr));
  EXPECT_EQ(Count(kLookScriptType), 0);
  EXPECT_EQ(Count(kLookChainType), 0);
}

TEST_F(LookScripts, NamesAreCheckedBeforeTheyAreTaken) {
  // Empty keeps the dialog up; 32 characters give alert 335 and ask again.
  scripted().names = {std::string(), std::string(32, 'x'), std::string(31, 'y')};
  std::string name;
  ASSERT_TRUE(create_look_from_state(&name, nullptr));
  EXPECT_EQ(name, std::string(31, 'y'));
  EXPECT_EQ(scripted().alerts, std::vector<int16_t>{kAlertLookNameTooLong});
  EXPECT_TRUE(scripted().names.empty());
}

TEST_F(LookScripts, AnExistingLookIsReplacedOnlyWhenConfirmed) {
  scripted().names = {std::string("Dawn")};
  std::string name;
  int16_t first = 0;
  ASSERT_TRUE(create_look_from_state(&name, &first));
  ASSERT_NE(store_look_pixels(Map(), "Dawn", std::vector<uint32_t>(kLookPixelCount).data()), 0);

  // Declined: asked again, saved under the other name; Dawn stays whole.
  scripted().names = {std::string("Dawn"), std::string("Dusk")};
  scripted().alert_answers = {2};
  name.clear();
  ASSERT_TRUE(create_look_from_state(&name, nullptr));
  EXPECT_EQ(name, "Dusk");
  int16_t id = 0;
  ASSERT_TRUE(look_script_id(Map(), "Dawn", &id));
  EXPECT_EQ(id, first);
  EXPECT_EQ(Count(kLookPixelsType), 1);

  // Confirmed: the old look goes, script and picture, and one Dawn remains.
  scripted().names = {std::string("Dawn")};
  scripted().alert_answers = {1};
  name.clear();
  int16_t second = 0;
  ASSERT_TRUE(create_look_from_state(&name, &second));
  ASSERT_TRUE(look_script_id(Map(), "Dawn", &id));
  EXPECT_EQ(id, second);
  EXPECT_NE(second, first);
  EXPECT_EQ(Count(kLookScriptType), 2);  // Dawn and Dusk
  EXPECT_EQ(Count(kLookPixelsType), 0);
  EXPECT_EQ(scripted().alerts, (std::vector<int16_t>{kAlertReplaceLook, kAlertReplaceLook}));
}

TEST_F(LookScripts, ImportedTextBecomesALookAndBadTextLeavesNothing) {
  scripted().names = {std::string("Cut")};
  std::string name = "cut.txt";
  int16_t id = 0;
  ASSERT_TRUE(import_look_from_text(&name, WriteText("cut.txt", "cut\n"), true, false, &id));
  EXPECT_EQ(name, "Cut");
  EXPECT_EQ(ChainTypes(id).size(), 1u);

  const int32_t chunks = Count(kLookScriptType) + Count(kLookChainType);
  scripted().names = {std::string("Bad")};
  name.clear();
  EXPECT_FALSE(
      import_look_from_text(&name, WriteText("bad.txt", "cut\nfrobnicate\n"), true, false, &id));
  EXPECT_EQ(Count(kLookScriptType) + Count(kLookChainType), chunks);
}

TEST_F(LookScripts, EditedTextReplacesTheLookWithoutAsking) {
  scripted().names = {std::string("Dawn")};
  std::string name;
  int16_t first = 0;
  ASSERT_TRUE(create_look_from_state(&name, &first));
  const LookTextServices& text = bw::seams::current<LookTextServices>();
  ASSERT_NE(text.import_look_text, nullptr);
  ASSERT_TRUE(text.import_look_text(looks_file_refnum(), "Dawn", WriteText("e.txt", "cut\n")));
  int16_t id = 0;
  ASSERT_TRUE(look_script_id(Map(), "Dawn", &id));
  EXPECT_NE(id, first);
  EXPECT_EQ(Count(kLookScriptType), 1);
  EXPECT_TRUE(scripted().alerts.empty());
}

TEST_F(LookScripts, PrintingAndPlayingLeaveTheScriptLibraryAsItWas) {
  scripted().names = {std::string("Cut")};
  std::string name;
  int16_t id = 0;
  ASSERT_TRUE(import_look_from_text(&name, WriteText("cut.txt", "cut\n"), true, false, &id));
  set_script_library_resource_file(0);
  const std::string out = (dir_ / "out.txt").string();
  ASSERT_TRUE(export_look_text(looks_file_refnum(), id, out));
  std::ifstream in(out);
  const std::string printed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(printed, "cut\n");  // no empty line after the last
  EXPECT_EQ(script_library_resource_file(), 0);
  // "cut" needs a document: the playback stops, the library is restored.
  EXPECT_FALSE(play_look_script(looks_file_refnum(), id));
  EXPECT_FALSE(play_look_script(looks_file_refnum(), int16_t(id + 100)));
  EXPECT_EQ(script_library_resource_file(), 0);
}

TEST_F(LookScripts, LookCommandsNeedADocument) {
  scripted().names = {std::string("Dawn")};
  EXPECT_FALSE(save_look());
  EXPECT_FALSE(import_look());
  EXPECT_EQ(scripted().alerts, (std::vector<int16_t>{kAlertNoLookTarget, kAlertNoLookTarget}));
  EXPECT_EQ(Count(kLookScriptType), 0);
  // Export Look without a played look does nothing.
  EXPECT_FALSE(export_look());
}

}  // namespace
}  // namespace look_scripts_test
