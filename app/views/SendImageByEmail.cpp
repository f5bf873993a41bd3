#include "app/views/SendImageByEmail.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include "app/databinding/FeatureSwitches.h"
#include "app/document/model/CanvasBinding.h"
#include "app/document/model/DocumentChanged.h"
#include "app/document/model/Picture.h"
#include "app/fileio/DocumentFiles.h"
#include "app/formats/jpeg/JpegFiles.h"
#include "app/framework/widgets/Button.h"
#include "app/menus/CommandConditions.h"
#include "app/services/ApplicationDefaults.h"
#include "app/services/MessageBoxes.h"
#include "app/windows/Dialog.h"
#include "platform/os/filetree.h"
#include "platform/os/mail.h"
#include "platform/os/paths.h"

namespace bw::views {
namespace send_image_by_email_detail {

namespace db = Quarn::Brushwerk::DataBinding;
namespace fw = Quarn::Brushwerk::Framework;

bool run_framework_dialog(const std::string& layoutName) {
  return Quarn::Brushwerk::Framework::RunDialogLayout(layoutName) ==
         Quarn::Brushwerk::Framework::DialogLayoutResult::kAccepted;
}

struct EmailState {
  EmailDialogRunner runner = nullptr;
  std::string folder;  // made on first use
  uint32_t sends = 0;
};
EmailState& email_state() {
  static EmailState s;
  return s;
}

// The mail program of the client choice: the Linux stand-ins of the two
// named clients are application defaults, every one the desktop launcher
// unless the defaults say otherwise.
std::string mail_program() {
  int32_t client = 0;
  db::DataSourcePreferences<int32_t>::Read(L"Dialog-Prefs-Mac-Client", client);
  std::string program = bw::platform::kDefaultMailLauncher;
  if (client == 1 || client == 2) {
    const std::string key = "Mail-Client-Program-" + std::to_string(client);
    program = Quarn::Brushwerk::ApplicationDefaults::Instance().Get(
        key, bw::platform::kDefaultMailLauncher);
  }
  return program.empty() ? std::string(bw::platform::kDefaultMailLauncher) : program;
}

bool single_file_name(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

// What a temporary save changes of a document, put back afterwards.
struct SavedFileState {
  explicit SavedFileState(canvas* d)
      : document(d),
        name(d->file_name),
        folder(d->folder),
        file(bw::fileio::document_file_state(d)),
        changed(DocumentIsChanged(d)) {}
  ~SavedFileState() {
    set_picture_folder(document, folder.UTF8String());
    set_picture_name(document, name);
    bw::fileio::document_file_state(document) = file;
    if (DocumentIsChanged(document) != changed) MarkDocumentChanged(document, changed);
  }
  SavedFileState(const SavedFileState&) = delete;
  SavedFileState& operator=(const SavedFileState&) = delete;

  canvas* document;
  TVXStringUTF8 name;
  TVXStringUTF8 folder;
  bw::fileio::DocumentFileState file;
  bool changed;
};

}  // namespace send_image_by_email_detail

using namespace send_image_by_email_detail;

SendEmailDialogData::SendEmailDialogData(const canvas* document)
    : imageName("Dialog-SendEmail-ImageName", TVXStringUTF8(), false),
      fileType("Dialog-SendEmail-FileType", L"PNG", false),
      jpegQuality("Dialog-SendEmail-JPEGQuality", 0, false),
      jpegSelected("JPEG-file-type-selected", false, true) {
  if (document != nullptr)
    imageName.SetValue(IsFeatureEnabled("Sketchbook") ? document->sketchbook_page_name
                                                      : document->file_name);
  fileType.AddListener(this, true);
}

SendEmailDialogData::~SendEmailDialogData() {
  fileType.RemoveListener(this);
}

void SendEmailDialogData::UpdateJPEGFileTypeSelected() {
  jpegSelected.SetValue(fileType.GetValue() == L"JPEG");
}

void SendEmailDialogData::OnDataChanged(db::IDataSource* /*source*/) {
  UpdateJPEGFileTypeSelected();
}

float EmailJpegQuality(int32_t step, float current) {
  const double q = double(step) / 65536.0;
  if (q < 0.01) return 0.3f;
  if (q > 0.24 && q < 0.26) return 0.5f;
  if (q > 0.49 && q < 0.51) return 0.65f;
  if (q > 0.74 && q < 0.76) return 0.8f;
  if (q > 0.99) return 1.0f;
  return current;
}

EmailRequest PrepareEmailRequest(const std::string& imageName, const std::wstring& fileType,
                                 int32_t jpegQuality) {
  EmailRequest r;
  r.file_name = imageName;
  if (fileType == L"JPEG") {
    r.file_name += ".jpg";
    r.format = kEmailJpegFormat;
    // The writer's smoothing is another setting: only the quality follows
    // the step.
    JpegSaveOptions& options = jpeg_save_options();
    options.quality = EmailJpegQuality(jpegQuality, options.quality);
  } else if (fileType == L"PNG") {
    r.file_name += ".png";
    r.format = kEmailPngFormat;
  } else if (fileType == L"TIFF") {
    r.file_name += ".tif";
    r.format = kEmailTiffFormat;
  } else {
    r.format = kEmailPngFormat;
  }
  return r;
}

void SendImageByEmail(canvas* document) {
  if (document == nullptr) return;
  auto data = std::make_unique<SendEmailDialogData>(document);
  const EmailDialogRunner runner =
      email_state().runner != nullptr ? email_state().runner : &run_framework_dialog;
  if (runner(kSendEmailDialog)) {
    const EmailRequest request =
        PrepareEmailRequest(data->imageName.GetValue().UTF8String(), data->fileType.GetValue(),
                            data->jpegQuality.GetValue());
    if (!SendDocumentByEmail(document, request.file_name, request.format))
      ShowAlertByKey(kEmailNotSent, kMessageBoxInfo);
  }
}

std::string EmailAttachmentsFolder() {
  EmailState& s = email_state();
  if (s.folder.empty()) {
    const std::string scratch = bw::platform::ScratchDir();
    if (scratch.empty()) return {};
    const std::string folder =
        bw::platform::WithoutTrailingSlash(scratch) + "/email-" + std::to_string(::getpid()) + "/";
    if (!bw::platform::MakeDirs(folder, 0700)) return {};
    s.folder = folder;
  }
  return s.folder;
}

void RemoveEmailAttachments() {
  EmailState& s = email_state();
  if (s.folder.empty()) return;
  bw::platform::RemoveTree(bw::platform::WithoutTrailingSlash(s.folder));
  s.folder.clear();
}

bool SendDocumentByEmail(canvas* document, const std::string& fileName, int16_t format) {
  if (document == nullptr || !single_file_name(fileName)) return false;
  const std::string base = EmailAttachmentsFolder();
  if (base.empty()) return false;
  // A folder of its own for every send: a mail program still reading an
  // earlier attachment of the same name keeps its file.
  const std::string folder = base + std::to_string(++email_state().sends) + "/";
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  bool sent = false;
  {
    const SavedFileState saved(document);
    set_picture_folder(document, folder);
    set_picture_name(document, TVXStringUTF8(fileName));
    bw::fileio::DocumentFileState& state = bw::fileio::document_file_state(document);
    state.save_format = format;
    state.has_file = true;
    state.uncompressed = false;
    if (bw::fileio::save_document_file(document, 0, false, false, false) == bw::fileio::kSaveOk) {
      Quarn::Brushwerk::Menus::disable_menus(true);
      sent = SendFileWithMailClient(folder, fileName);
      Quarn::Brushwerk::Menus::disable_menus(false);
    }
  }
  return sent;
}

bool SendFileWithMailClient(const std::string& folder, const std::string& fileName) {
  std::string path = folder;
  if (!path.empty() && path.back() != '/') path += '/';
  path += fileName;
  const int status = bw::platform::AttachFileToNewMail(mail_program(), path);
  if (status != 0)
    std::fprintf(stderr, "brushwerk: the mail program did not take %s (%d)\n", path.c_str(),
                 status);
  return status == 0;
}

EmailDialogRunner SetEmailDialogRunner(EmailDialogRunner runner) {
  const EmailDialogRunner old = email_state().runner;
  email_state().runner = runner;
  return old;
}

void reset_send_image_by_email_for_tests() {
  RemoveEmailAttachments();
  email_state() = EmailState{};
}

}  // namespace bw::views
