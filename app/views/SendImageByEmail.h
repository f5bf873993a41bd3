// File > Email: the front document saved under a name the user gives, as
// JPEG, PNG or TIFF, into a private scratch folder, and handed to the
// user's mail program as the attachment of a new message.
//
// The dialog "Send Email Dialog" binds its fields to the data sources of
// SendEmailDialogData. The mail program is chosen by the preference
// "Dialog-Prefs-Mac-Client" (0 and any other value the default program, 1
// and 2 the programs the application defaults "Mail-Client-Program-1" and
// "-2" name); every one of them defaults to the desktop's mail launcher.
//
// The mail program may read the attachment after its launcher returns, so
// the saved files stay in the scratch folder until quit
// (RemoveEmailAttachments). The document keeps its name, folder, save
// format and changed state whatever the outcome. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/databinding/DataSource.h"
#include "foundation/TVXStringUTF8.h"

class canvas;

namespace bw::views {

inline constexpr char kSendEmailDialog[] = "Send Email Dialog";
inline constexpr char kEmailNotSent[] = "Email Not Sent";
inline constexpr char kMailClientPreference[] = "Dialog-Prefs-Mac-Client";
// Save-format codes of the three file types.
inline constexpr int16_t kEmailJpegFormat = 9;
inline constexpr int16_t kEmailPngFormat = 3;
inline constexpr int16_t kEmailTiffFormat = 2;

class SendEmailDialogData : public Quarn::Brushwerk::DataBinding::IDataListener {
 public:
  // The image name starts as the document's (its Sketch Pad page name when
  // the Sketchbook switch is on); null gives an empty name.
  explicit SendEmailDialogData(const canvas* document);
  ~SendEmailDialogData() override;
  SendEmailDialogData(const SendEmailDialogData&) = delete;
  SendEmailDialogData& operator=(const SendEmailDialogData&) = delete;

  // Keeps "JPEG-file-type-selected" true exactly while the type is "JPEG".
  void UpdateJPEGFileTypeSelected();
  void OnDataChanged(Quarn::Brushwerk::DataBinding::IDataSource* source) override;

  Quarn::Brushwerk::DataBinding::DataSource<TVXStringUTF8> imageName;
  Quarn::Brushwerk::DataBinding::DataSource<std::wstring> fileType;
  // 16.16: 0, 0.25, 0.5, 0.75 or 1.0.
  Quarn::Brushwerk::DataBinding::DataSource<int32_t> jpegQuality;
  Quarn::Brushwerk::DataBinding::DataSource<bool> jpegSelected;
};

// What the confirmed dialog asks for: the attachment's file name (the image
// name and the type's extension) and the save format.
struct EmailRequest {
  std::string file_name;
  int16_t format = kEmailPngFormat;
};
// "JPEG" adds ".jpg" (format 9) and sets the JPEG writer's quality from the
// quality step; "PNG" ".png" (3); "TIFF" ".tif" (2); any other type format
// 3 with no extension.
EmailRequest PrepareEmailRequest(const std::string& imageName, const std::wstring& fileType,
                                 int32_t jpegQuality);
// The JPEG quality a 16.16 quality step stands for; unchanged (`current`)
// for a value that is not one of the five steps.
float EmailJpegQuality(int32_t step, float current);

// The whole command for `document` (nothing without one): the dialog, then
// the send; "Email Not Sent" when the send fails.
void SendImageByEmail(canvas* document);
// Saves `document` as `fileName` in `format` into a new folder below the
// e-mail scratch folder and hands it to the mail program; true when the
// program took it. A name that is no single file name ("", ".", "..", a
// "/") is refused.
bool SendDocumentByEmail(canvas* document, const std::string& fileName, int16_t format);
// Hands the file `fileName` of `folder` (ending in "/") to the mail
// program of the mail-client preference.
bool SendFileWithMailClient(const std::string& folder, const std::string& fileName);

// The folder holding this run's attachments (made on first use, mode 0700).
std::string EmailAttachmentsFolder();
// Removes it with everything in it (at quit).
void RemoveEmailAttachments();

// Runs a dialog layout modally: true when the user confirmed it with its
// default button, false when cancelled or when there is no such layout.
using EmailDialogRunner = bool (*)(const std::string& layoutName);
// Replaces the runner (null: the framework's dialogs); answers the old one.
EmailDialogRunner SetEmailDialogRunner(EmailDialogRunner runner);

void reset_send_image_by_email_for_tests();

}  // namespace bw::views
