// File > Email: the dialog's record, the attachment's name and format, the
// temporary save that leaves the document as it was, and the hand-off to
// the mail program.
#include "app/views/SendImageByEmail.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/document/model/CanvasBinding.h"
#include "app/document/model/DocumentChanged.h"
#include "app/document/model/PictureCreation.h"
#include "app/fileio/DocumentFiles.h"
#include "app/formats/jpeg/JpegFiles.h"
#include "app/formats/registry/FormatRegistry.h"
#include "app/services/StringTables.h"
#include "platform/os/endian.h"
#include "platform/os/mail.h"
#include "platform/os/seams.h"
#include "platform/toolbox/modal_dialog.h"
#include "support/canvas_ptr.h"
#include "support/test_env.h"

namespace {

namespace fs = std::filesystem;
namespace bv = bw::views;
namespace bf = bw::fileio;
using bwtest::CanvasPtr;

struct Saved {
  int16_t format = 0;
  std::string path;
};
std::vector<Saved>& saves() {
  static std::vector<Saved> s;
  return s;
}
bool& fail_saves() {
  static bool f = false;
  return f;
}

ImageFormat recording_format(int16_t code, uint32_t type, const char* extension) {
  ImageFormat f;
  f.name = extension + 1;
  f.save_format = code;
  f.types = {type};
  f.extensions = {extension};
  f.keeps_transparency = true;
  f.save = [](canvas& c, OutputTarget&, const FormatSaveOptions&) {
    saves().push_back(
        {bf::document_file_state(&c).save_format, get_picture_full_path(&c).UTF8String()});
    return fail_saves() ? Status::from_code(kVXErrIO) : Status::success();
  };
  return f;
}

bool& dialog_answer() {
  static bool a = true;
  return a;
}
std::string& dialog_asked() {
  static std::string s;
  return s;
}
// What the dialog's user typed, chose and confirmed.
struct DialogInput {
  std::wstring type = L"PNG";
  int32_t quality = 0;
};
DialogInput& dialog_input() {
  static DialogInput d;
  return d;
}
bool answer_dialog(const std::string& layout) {
  dialog_asked() = layout;
  namespace db = Quarn::Brushwerk::DataBinding;
  if (auto* t = dynamic_cast<db::DataSource<std::wstring>*>(
          db::GetDataSourceCollection()->Find("Dialog-SendEmail-FileType")))
    t->SetValue(dialog_input().type);
  if (auto* q = dynamic_cast<db::DataSource<int32_t>*>(
          db::GetDataSourceCollection()->Find("Dialog-SendEmail-JPEGQuality")))
    q->SetValue(dialog_input().quality);
  return dialog_answer();
}

std::vector<std::string>& alert_texts() {
  static std::vector<std::string> t;
  return t;
}
int16_t record_alert(bw::platform::Alert& alert) {
  for (const bw::platform::AlertItem& item : alert.items)
    if (item.type == bw::platform::kAlertStaticTextItem) alert_texts().push_back(item.text);
  return bw::platform::kAlertPanelDefaultItem;
}

class SendImageByEmailTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saves().clear();
    fail_saves() = false;
    dialog_answer() = true;
    dialog_input() = DialogInput{};
    register_image_format(recording_format(kSavePng, bw::platform::FourCC("PNGf"), ".png"));
    register_image_format(recording_format(kSaveJpeg, bw::platform::FourCC("JPEG"), ".jpg"));
    register_image_format(recording_format(kSaveTiff, bw::platform::FourCC("TIFF"), ".tif"));
    bw::platform::set_mail_recording(true, 0);
    bv::SetEmailDialogRunner(&answer_dialog);
    alert_texts().clear();
    bw::platform::SetAlertRunner(&record_alert);
    ASSERT_TRUE(GetStringTables().ReadText(
        "<s><category key=\"Message Boxes\"><string key=\"Email Not Sent\" value=\"Not sent.\"/>"
        "</category></s>",
        false, false));
    folder_ = bwtest::FreshDir("documents");
    document_.reset(NewPicture(16, 16, nullptr, 0xFFFFFFFFu, false));
    ASSERT_TRUE(document_);
    set_picture_path(document_.get(), (folder_ / "Harbour.riff").string());
    bf::DocumentFileState& state = bf::document_file_state(document_.get());
    state.has_file = true;
    state.save_format = bf::kSaveNative;
    MarkDocumentChanged(document_.get(), true);
  }
  void TearDown() override {
    document_.reset();
    bw::platform::set_mail_recording(false);
    bw::platform::SetAlertRunner(nullptr);
    bv::reset_send_image_by_email_for_tests();
  }

  void expect_document_as_before() {
    EXPECT_EQ(document_->file_name.UTF8String(), "Harbour.riff");
    EXPECT_EQ(get_picture_full_path(document_.get()).UTF8String(),
              (folder_ / "Harbour.riff").string());
    EXPECT_EQ(bf::document_file_state(document_.get()).save_format, bf::kSaveNative);
    EXPECT_TRUE(DocumentIsChanged(document_.get()));
  }

  fs::path folder_;
  CanvasPtr document_;
};

TEST(SendEmailRequest, TypesGiveTheirExtensionAndFormat) {
  const struct {
    const wchar_t* type;
    const char* name;
    int16_t format;
  } cases[] = {
      {L"JPEG", "Sea.jpg", 9}, {L"PNG", "Sea.png", 3}, {L"TIFF", "Sea.tif", 2},
      {L"GIF", "Sea", 3},      {L"png", "Sea", 3},
  };
  for (const auto& c : cases) {
    const bv::EmailRequest r = bv::PrepareEmailRequest("Sea", c.type, 0);
    EXPECT_EQ(r.file_name, c.name);
    EXPECT_EQ(r.format, c.format);
  }
}

TEST(SendEmailRequest, JpegQualityStepsAndOtherValues) {
  const struct {
    int32_t step;
    float quality;
  } cases[] = {
      {0, 0.3f},      {16384, 0.5f}, {32768, 0.65f},
      {49152, 0.8f},  {65536, 1.0f}, {6554, 0.42f},  // not a step: kept
      {64880, 0.42f},                                // 0.99 is not above 0.99
  };
  for (const auto& c : cases) {
    jpeg_save_options().quality = 0.42f;
    jpeg_save_options().smoothing = 0.1f;
    bv::PrepareEmailRequest("Sea", L"JPEG", c.step);
    EXPECT_FLOAT_EQ(jpeg_save_options().quality, c.quality) << c.step;
    EXPECT_FLOAT_EQ(jpeg_save_options().smoothing, 0.1f) << c.step;
  }
  // Another type leaves the JPEG writer alone.
  jpeg_save_options().quality = 0.42f;
  bv::PrepareEmailRequest("Sea", L"PNG", 32768);
  EXPECT_FLOAT_EQ(jpeg_save_options().quality, 0.42f);
  reset_jpeg_files_for_tests();
}

TEST(SendEmailDialogRecord, JpegSelectedFollowsTheFileType) {
  bv::SendEmailDialogData data(nullptr);
  EXPECT_EQ(data.fileType.GetValue(), L"PNG");
  EXPECT_FALSE(data.jpegSelected.GetValue());
  data.fileType.SetValue(L"JPEG");
  EXPECT_TRUE(data.jpegSelected.GetValue());
  data.fileType.SetValue(L"TIFF");
  EXPECT_FALSE(data.jpegSelected.GetValue());
}

TEST_F(SendImageByEmailTest, ASendSavesACopyAndHandsItToTheMailProgram) {
  dialog_input() = {L"JPEG", 32768};
  bv::SendImageByEmail(document_.get());
  EXPECT_EQ(dialog_asked(), "Send Email Dialog");
  ASSERT_EQ(saves().size(), 1u);
  EXPECT_EQ(saves()[0].format, 9);
  const auto& commands = bw::platform::recorded_mail_commands();
  ASSERT_EQ(commands.size(), 1u);
  ASSERT_EQ(commands[0].size(), 3u);
  EXPECT_EQ(commands[0][0], "xdg-email");
  EXPECT_EQ(commands[0][1], "--attach");
  const fs::path sent = commands[0][2];
  EXPECT_EQ(sent.filename(), "Harbour.riff.jpg");
  // The attachment stays for the mail program, in a private folder.
  EXPECT_TRUE(fs::is_regular_file(sent));
  EXPECT_TRUE(sent.string().starts_with(bv::EmailAttachmentsFolder()));
  const auto perms = fs::status(bv::EmailAttachmentsFolder()).permissions();
  EXPECT_EQ(perms & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
  expect_document_as_before();
  EXPECT_TRUE(alert_texts().empty());
  // At quit the attachments go.
  const std::string folder = bv::EmailAttachmentsFolder();
  bv::RemoveEmailAttachments();
  EXPECT_FALSE(fs::exists(folder));
}

TEST_F(SendImageByEmailTest, ANameWithQuotesReachesTheProgramAsOneArgument) {
  set_picture_name(document_.get(), TVXStringUTF8(std::string("My \"best\" 'one'; $(x)")));
  ASSERT_TRUE(bv::SendDocumentByEmail(document_.get(), "My \"best\" 'one'; $(x).png", 3));
  const auto& commands = bw::platform::recorded_mail_commands();
  ASSERT_EQ(commands.size(), 1u);
  ASSERT_EQ(commands[0].size(), 3u);
  EXPECT_EQ(fs::path(commands[0][2]).filename(), "My \"best\" 'one'; $(x).png");
  EXPECT_TRUE(fs::is_regular_file(commands[0][2]));
}

TEST_F(SendImageByEmailTest, FailuresLeaveTheDocumentAsItWas) {
  // The mail program refuses.
  bw::platform::set_mail_recording(true, ECHILD);
  EXPECT_FALSE(bv::SendDocumentByEmail(document_.get(), "Harbour.png", 3));
  EXPECT_EQ(bw::platform::recorded_mail_commands().size(), 1u);
  expect_document_as_before();
  // The save fails: no program is started.
  bw::platform::set_mail_recording(true, 0);
  fail_saves() = true;
  EXPECT_FALSE(bv::SendDocumentByEmail(document_.get(), "Harbour.png", 3));
  EXPECT_TRUE(bw::platform::recorded_mail_commands().empty());
  expect_document_as_before();
  fail_saves() = false;
  saves().clear();
  // Names that are no single file name are refused before anything is
  // written.
  for (const char* name : {"", ".", "..", "../escape.png", "a/b.png"}) {
    EXPECT_FALSE(bv::SendDocumentByEmail(document_.get(), name, 3)) << name;
  }
  EXPECT_TRUE(saves().empty());
  EXPECT_TRUE(bw::platform::recorded_mail_commands().empty());
  expect_document_as_before();
}

TEST_F(SendImageByEmailTest, AFailedSendSaysSoAndKeepsTheDocument) {
  bw::platform::set_mail_recording(true, ENOENT);
  bv::SendImageByEmail(document_.get());
  ASSERT_EQ(bw::platform::recorded_mail_commands().size(), 1u);
  ASSERT_EQ(alert_texts().size(), 1u);
  EXPECT_EQ(alert_texts()[0], "Not sent.");
  expect_document_as_before();
}

TEST_F(SendImageByEmailTest, CancelOrNoDocumentSendsNothing) {
  dialog_answer() = false;
  bv::SendImageByEmail(document_.get());
  bv::SendImageByEmail(nullptr);
  EXPECT_TRUE(saves().empty());
  EXPECT_TRUE(alert_texts().empty());
  EXPECT_TRUE(bw::platform::recorded_mail_commands().empty());
  expect_document_as_before();
}

}  // namespace
