// The profile dialogs of the Canvas menu and of CMYK imports: Assign Profile
// gives the front document another profile without touching its pixels,
// Convert to Profile matches its pixels into another profile, and Convert
// From CMYK picks the CMYK source and the RGB destination of an import.
//
// Each is a layout file run modally over a data object of named sources
// that lives while the dialog is built, shown and read: the layout's
// controls bind to the sources by name. The list selections are
// persistent where the table of each object says so; selectors and
// captions start afresh every time.
//
// Main thread; modal.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "app/colour/management/CMDocument.h"
#include "app/databinding/DataSource.h"
#include "app/services/Status.h"

class canvas;

inline constexpr char kAssignProfileLayout[] = "CM Assign Profile";
inline constexpr char kConvertToProfileLayout[] = "CM Convert To Profile";
inline constexpr char kConvertFromCMYKLayout[] = "CM Convert From CMYK";

inline constexpr char kAssignRGBListSource[] = "Dialog-CMSettings-RGBProfiles";
inline constexpr char kAssignSelectedSource[] = "Dialog-AssignProfile-RGBProfiles-Selected";
inline constexpr char kAssignUseDefaultSource[] = "Dialog-AssignProfile-UseDefault-Caption";
inline constexpr char kAssignSelectorSource[] = "Dialog-AssignProfile-Selector";
inline constexpr char kConvertCurrentSource[] = "Dialog-CMConvertToProfile-Current";
inline constexpr char kConvertRGBListSource[] = "Dialog-CMSettings-RGBProfiles";
inline constexpr char kConvertSelectedSource[] = "Dialog-CMConvertToProfile-RGBProfiles-Selected";
inline constexpr char kConvertEngineListSource[] = "Dialog-CMConvertToProfile-Engine";
inline constexpr char kConvertEngineSource[] = "Dialog-CMConvertToProfile-Engine-Selected";
inline constexpr char kConvertIntentSource[] = "Dialog-CMConvertToProfile-Intent";
inline constexpr char kConvertFlattenSource[] = "Dialog-CMConvertToProfile-Flatten";
inline constexpr char kFromCMYKInfoSource[] = "Dialog-CMConvertFromCMYK-Info";
inline constexpr char kFromCMYKRGBListSource[] = "Dialog-CMConvertFromCMYK-RGBProfiles";
inline constexpr char kFromCMYKRGBSelectedSource[] =
    "Dialog-CMConvertFromCMYK-RGBProfiles-Selected";
inline constexpr char kFromCMYKCMYKListSource[] = "Dialog-CMConvertFromCMYK-CMYKProfiles";
inline constexpr char kFromCMYKCMYKSelectedSource[] =
    "Dialog-CMConvertFromCMYK-CMYKProfiles-Selected";

inline constexpr wchar_t kAssignDialogTable[] = L"CM Assign Dialog";
inline constexpr wchar_t kConvertDialogTable[] = L"CM Convert Dialog";
inline constexpr wchar_t kConvertFromCMYKTable[] = L"CM Convert From CMYK Dialog";

// The key under which Assign Profile offers a document profile that is not
// installed: no file path can take this form.
inline constexpr wchar_t kDocumentOnlyProfileKey[] =
    L"Assign*{BAAAE542-E7F4-49b3-89EC-4CEC5D2E8357}";
// The key of the embedded profile in Convert From CMYK. It is not the empty
// path: that one belongs to a default profile that is not installed, and
// sharing it made one entry hide the other.
inline constexpr wchar_t kEmbeddedCMYKProfileKey[] =
    L"Embedded*{BAAAE542-E7F4-49b3-89EC-4CEC5D2E8357}";

using ProfileNameMap = std::map<std::wstring, std::wstring>;  // path -> shown name

class AssignProfileDialogData {
 public:
  template <typename T>
  using DataSource = Quarn::Brushwerk::DataBinding::DataSource<T>;

  explicit AssignProfileDialogData(canvas* document);
  // A selection of the document-only entry goes back to the one at open, so
  // that the stored selection never names it.
  ~AssignProfileDialogData();
  AssignProfileDialogData(const AssignProfileDialogData&) = delete;
  AssignProfileDialogData& operator=(const AssignProfileDialogData&) = delete;

  // What OK does to the document.
  void Apply(canvas* document);

  DataSource<std::vector<std::wstring>> rgbProfiles;
  DataSource<std::wstring> selected;
  DataSource<std::wstring> useDefaultCaption;
  DataSource<std::wstring> selector;  // "DefaultProfile", "SelectedProfile", "NoProfile"
  std::wstring defaultName;
  std::wstring selectionAtOpen;
  ProfileNameMap profiles;
};

class ConvertToProfileDialogData {
 public:
  template <typename T>
  using DataSource = Quarn::Brushwerk::DataBinding::DataSource<T>;

  explicit ConvertToProfileDialogData(canvas* document);
  ConvertToProfileDialogData(const ConvertToProfileDialogData&) = delete;
  ConvertToProfileDialogData& operator=(const ConvertToProfileDialogData&) = delete;

  // What OK does: nothing for a name no installed profile has; else the
  // document's pixels matched into the chosen profile, which becomes its
  // own, and the document marked changed. A conversion that cannot be made
  // changes nothing and says why.
  Status Apply(canvas* document);

  DataSource<std::wstring> current;
  DataSource<std::vector<std::wstring>> rgbProfiles;
  DataSource<std::wstring> selected;
  DataSource<std::vector<std::wstring>> engines;
  DataSource<std::wstring> engine;
  DataSource<int16_t> intent;  // as the dialogs number it
  DataSource<bool> flatten;
};

class ConvertFromCMYKDialogData {
 public:
  template <typename T>
  using DataSource = Quarn::Brushwerk::DataBinding::DataSource<T>;

  // `embedded_name` empty: the file embeds no CMYK profile.
  ConvertFromCMYKDialogData(const std::wstring& document_name, const std::wstring& embedded_name);
  ConvertFromCMYKDialogData(const ConvertFromCMYKDialogData&) = delete;
  ConvertFromCMYKDialogData& operator=(const ConvertFromCMYKDialogData&) = delete;

  // The chosen profiles' paths: the RGB one (empty: no installed profile),
  // the CMYK one (kEmbeddedCMYKProfileKey: keep the embedded profile).
  std::wstring ChosenRGBPath() const;
  std::wstring ChosenCMYKPath() const;

  DataSource<std::wstring> info;
  DataSource<std::vector<std::wstring>> rgbProfiles;
  DataSource<std::wstring> rgbSelected;
  DataSource<std::vector<std::wstring>> cmykProfiles;
  DataSource<std::wstring> cmykSelected;
  ProfileNameMap rgbChoices;
  ProfileNameMap cmykChoices;
};

// The Canvas menu's two commands, on the front document; nothing without
// one or without the layout.
void ShowAssignProfileDialog();
void ShowConvertToProfileDialog();
// Asked while a CMYK image is imported: true when confirmed, with `cmyk`
// reopened on the chosen source profile (the embedded one stays open when
// it is chosen) and `rgb` on the chosen destination.
bool ShowConvertFromCMYKDialog(const std::wstring& document_name, bool has_embedded,
                               ICMProfile* cmyk, ICMProfile* rgb);

// The two commands' entry points and the import's question.
void install_profile_dialogs();
