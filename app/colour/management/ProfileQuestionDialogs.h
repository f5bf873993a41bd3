// The three questions ResolveProfile asks while a file is opened or placed:
// the document has no usable profile, its profile differs from the default
// RGB profile, or a placed image's profile differs from the document's.
//
// Each is a layout file run modally over a data object of named sources
// that lives for the question alone. The radio buttons of a question write
// their choice keyword into its "-Selector" source; the keyword the dialog
// ends with (on its default button) is the answer. The list selections of
// the first two are persistent, so the next question preselects the profile
// picked last time while it is still installed; the selectors and captions
// start afresh each time. The captions are texts of the string tables with
// their "{...}" placeholders filled.
//
// Main thread; modal.
#pragma once

#include <string>
#include <vector>

#include "app/colour/management/CMDocument.h"
#include "app/databinding/DataSource.h"
#include "app/framework/Attribute.h"

inline constexpr char kMissingProfileLayout[] = "CM Missing Profile";
inline constexpr char kMismatchProfileLayout[] = "CM Mismatch Profile";
inline constexpr char kPlaceProfileMismatchLayout[] = "CM Place Profile Mismatch";

// The profile list the first two questions share.
inline constexpr char kQuestionRGBListSource[] = "Dialog-CMSettings-RGBProfiles";
inline constexpr char kMissingCaptionSource[] = "Dialog-MissingProfile-DocInfo-Caption";
inline constexpr char kMissingSelectedSource[] = "Dialog-MissingProfile-RGBProfiles-Selected";
inline constexpr char kMissingUseDefaultSource[] = "Dialog-MissingProfile-UseDefault-Caption";
inline constexpr char kMissingSelectorSource[] = "Dialog-MissingProfile-Selector";
inline constexpr char kMismatchCaptionSource[] = "Dialog-ProfileMismatch-DocInfo-Caption";
inline constexpr char kMismatchUseEmbeddedSource[] = "Dialog-ProfileMismatch-UseEmbedded-Caption";
inline constexpr char kMismatchSelectedSource[] = "Dialog-ProfileMismatch-RGBProfiles-Selected";
inline constexpr char kMismatchUseDefaultSource[] = "Dialog-ProfileMismatch-UseDefault-Caption";
inline constexpr char kMismatchSelectorSource[] = "Dialog-ProfileMismatch-Selector";
inline constexpr char kPlaceUseImageSource[] = "Dialog-PlaceProfileMismatch-UseImage-Caption";
inline constexpr char kPlaceUseDocumentSource[] = "Dialog-PlaceProfileMismatch-UseDocument-Caption";
inline constexpr char kPlaceSelectorSource[] = "Dialog-PlaceProfileMismatch-Selector";

// The string tables of the three questions' texts.
inline constexpr wchar_t kMissingProfileTable[] = L"CM Missing Profile Dialog";
inline constexpr wchar_t kProfileMismatchTable[] = L"CM Profile Mismatch Dialog";
inline constexpr wchar_t kPlaceProfileMismatchTable[] = L"CM Place Profile Mismatch Dialog";

// The string table's text of `key` with every `placeholder` replaced by
// `value`: the captions of every colour-management dialog.
std::wstring cm_dialog_text(const wchar_t* table, const wchar_t* key,
                            const std::wstring& placeholder, const std::wstring& value);

class MissingProfileDialogData {
 public:
  template <typename T>
  using DataSource = Quarn::Brushwerk::DataBinding::DataSource<T>;

  // Fills the list and the captions; the selection watcher listens from
  // here on.
  explicit MissingProfileDialogData(const std::wstring& document_name);
  ~MissingProfileDialogData();
  MissingProfileDialogData(const MissingProfileDialogData&) = delete;
  MissingProfileDialogData& operator=(const MissingProfileDialogData&) = delete;

  DataSource<std::wstring> docInfoCaption;
  DataSource<std::vector<std::wstring>> rgbProfiles;
  DataSource<std::wstring> selected;
  DataSource<std::wstring> useDefaultCaption;
  DataSource<std::wstring> selector;
  std::wstring defaultName;
  std::wstring selectionAtOpen;

 private:
  void SelectionChanged(Quarn::Brushwerk::DataBinding::IDataSource* source);
  Quarn::Brushwerk::DataBinding::ReflectBinding<MissingProfileDialogData> selectionWatcher_;
};

class ProfileMismatchDialogData {
 public:
  template <typename T>
  using DataSource = Quarn::Brushwerk::DataBinding::DataSource<T>;

  ProfileMismatchDialogData(const std::wstring& document_name, const std::wstring& embedded,
                            const std::wstring& default_rgb);

  DataSource<std::wstring> docInfoCaption;
  DataSource<std::wstring> useEmbeddedCaption;
  DataSource<std::vector<std::wstring>> rgbProfiles;
  DataSource<std::wstring> selected;
  DataSource<std::wstring> useDefaultCaption;
  DataSource<std::wstring> selector;
};

class PlaceProfileMismatchDialogData {
 public:
  template <typename T>
  using DataSource = Quarn::Brushwerk::DataBinding::DataSource<T>;

  PlaceProfileMismatchDialogData(const std::wstring& image_profile,
                                 const std::wstring& document_profile);

  DataSource<std::wstring> useImageCaption;
  DataSource<std::wstring> useDocumentCaption;
  DataSource<std::wstring> selector;
};

// Each answers kCancelled when the layout is missing, the dialog ended in
// any other way than its default button, or the selector holds a keyword
// the question does not know. `selected` gets the list's selection with
// kSelected (also when it is empty) and is emptied first.
ProfileChoice ShowMissingProfileDialog(const std::wstring& document_name, std::wstring* selected);
ProfileChoice ShowProfileMismatchDialog(const std::wstring& document_name,
                                        const std::wstring& embedded_name,
                                        const std::wstring& default_name, std::wstring* selected);
ProfileChoice ShowPlaceProfileMismatchDialog(const std::wstring& image_profile,
                                             const std::wstring& document_profile);

// Puts the three into profile_questions().
void install_profile_question_dialogs();
