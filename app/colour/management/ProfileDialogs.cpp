#include "app/colour/management/ProfileDialogs.h"

#include "app/colour/ColourManagementSettings.h"
#include "app/colour/management/ProfileQuestionDialogs.h"
#include "app/document/model/CanvasBinding.h"
#include "app/document/model/DocumentColour.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"
#include "app/menus/EffectCommands.h"
#include "app/services/StringTables.h"
#include "app/windows/Dialog.h"
#include "foundation/TextEncoding.h"

namespace menus = Quarn::Brushwerk::Menus;

namespace profile_dialogs_detail {

namespace fw = Quarn::Brushwerk::Framework;

bool accepted(const char* layout) {
  return fw::RunDialogLayout(layout) == fw::DialogLayoutResult::kAccepted;
}

const CMSManager::ProfileMap& rgb_profiles() {
  static const CMSManager::ProfileMap none;
  const CMSManager* manager = GetCMSManager();
  return manager != nullptr ? manager->GetRGBProfiles() : none;
}

std::wstring own_profile_name(canvas* document) {
  const ICMDocument* cm = get_cm_document(document);
  return cm != nullptr && cm->GetProfile() != nullptr ? cm->GetProfile()->GetDescription()
                                                      : std::wstring();
}

// Closes the profile it holds on every path.
struct HeldProfile {
  ICMProfile* p = new_cm_profile();
  HeldProfile() = default;
  HeldProfile(const HeldProfile&) = delete;
  HeldProfile& operator=(const HeldProfile&) = delete;
  ~HeldProfile() {
    if (p != nullptr) p->Release();
  }
};

}  // namespace profile_dialogs_detail

namespace pdd = profile_dialogs_detail;

// --- Assign Profile.

AssignProfileDialogData::AssignProfileDialogData(canvas* document)
    : rgbProfiles(kAssignRGBListSource, {}, false),
      selected(kAssignSelectedSource, L"", true),
      useDefaultCaption(kAssignUseDefaultSource, L"", false),
      selector(kAssignSelectorSource, L"DefaultProfile", false),
      profiles(pdd::rgb_profiles()) {
  const std::wstring own = pdd::own_profile_name(document);
  bool listed = false;
  for (const auto& entry : profiles) listed = listed || entry.second == own;
  if (!own.empty() && !listed) profiles[kDocumentOnlyProfileKey] = own;
  FillProfileList(profiles, rgbProfiles, selected);
  // Read without a source of its own, which would write the setting back.
  defaultName = read_cm_setting<std::wstring>(kCMRGBSetting, L"");
  if (defaultName.empty()) defaultName = selected.GetValue();
  useDefaultCaption.SetValue(
      cm_dialog_text(kAssignDialogTable, L"Use Default", L"{profile}", defaultName));
  const ICMDocument* cm = get_cm_document(document);
  selector.SetValue(cm != nullptr && cm->UsesDefaultProfile() ? L"NoProfile" : L"DefaultProfile");
  selectionAtOpen = selected.GetValue();
}

AssignProfileDialogData::~AssignProfileDialogData() {
  if (FindProfilePathByName(profiles, selected.GetValue()) == kDocumentOnlyProfileKey)
    selected.SetValue(selectionAtOpen);
}

void AssignProfileDialogData::Apply(canvas* document) {
  ICMDocument* cm = get_cm_document(document);
  if (cm == nullptr) return;
  if (selector.GetValue() == L"NoProfile") {
    cm->SetUsesDefaultProfile(true);
  } else {
    const std::wstring name =
        selector.GetValue() == L"SelectedProfile" ? selected.GetValue() : defaultName;
    const std::wstring path = name.empty() ? std::wstring() : FindProfilePathByName(profiles, name);
    if (!path.empty()) {
      // The document-only entry is the document's own profile: it stays.
      if (path != kDocumentOnlyProfileKey) cm->AssignProfileFile(path);
      cm->SetColorManaged(true);
      cm->SetUsesDefaultProfile(false);
    }
  }
  mark_document_changed(document);
  refresh_picture_window(document);
}

void ShowAssignProfileDialog() {
  canvas* document = get_current_picture();
  if (document == nullptr || get_cm_document(document) == nullptr) return;
  AssignProfileDialogData data(document);
  if (pdd::accepted(kAssignProfileLayout)) data.Apply(document);
}

// --- Convert to Profile.

ConvertToProfileDialogData::ConvertToProfileDialogData(canvas* document)
    : current(kConvertCurrentSource, L"", false),
      rgbProfiles(kConvertRGBListSource, {}, false),
      selected(kConvertSelectedSource, L"", true),
      engines(kConvertEngineListSource, {}, false),
      engine(kConvertEngineSource, L"", true),
      intent(kConvertIntentSource, 0, true),
      flatten(kConvertFlattenSource, true, true) {
  std::wstring name = pdd::own_profile_name(document);
  if (name.empty()) name = GetStringTables().Lookup(kConvertDialogTable, L"Unknown Profile");
  current.SetValue(name);
  if (const CMSManager* manager = GetCMSManager()) {
    FillProfileList(manager->GetRGBProfiles(), rgbProfiles, selected);
    FillProfileList(manager->GetEngines(), engines, engine);
  }
}

Status ConvertToProfileDialogData::Apply(canvas* document) {
  const std::wstring path = FindProfilePathByName(pdd::rgb_profiles(), selected.GetValue());
  ICMDocument* cm = get_cm_document(document);
  if (path.empty() || cm == nullptr) return Status::success();
  pdd::HeldProfile target;
  // The conversion takes the dialog's intent, not the settings'. There is
  // one matching engine, so the engine chosen changes nothing of the match.
  const auto icc_intent =
      static_cast<bw::platform::RenderingIntent>(ToICCRenderingIntent(intent.GetValue()) & 3);
  if (target.p == nullptr || !target.p->OpenFile(path) || target.p->Reference() == nullptr ||
      !convert_picture_colours(document, *target.p->Reference(), icc_intent, flatten.GetValue()))
    // Nothing was converted: the document is left as it was, unmarked.
    return Status::keyed("CM Convert Dialog", "Conversion Failed", kVXErrGeneral,
                         WStringToUTF8(selected.GetValue()));
  cm->AssignProfileFile(path);
  mark_document_changed(document);
  refresh_picture_window(document);
  return Status::success();
}

void ShowConvertToProfileDialog() {
  canvas* document = get_current_picture();
  if (document == nullptr || get_cm_document(document) == nullptr) return;
  ConvertToProfileDialogData data(document);
  if (!pdd::accepted(kConvertToProfileLayout)) return;
  if (const Status converted = data.Apply(document); !converted.ok()) report_failure(converted);
}

// --- Convert From CMYK.

ConvertFromCMYKDialogData::ConvertFromCMYKDialogData(const std::wstring& document_name,
                                                     const std::wstring& embedded_name)
    : info(kFromCMYKInfoSource, L"", false),
      rgbProfiles(kFromCMYKRGBListSource, {}, false),
      rgbSelected(kFromCMYKRGBSelectedSource, L"", false),
      cmykProfiles(kFromCMYKCMYKListSource, {}, false),
      cmykSelected(kFromCMYKCMYKSelectedSource, L"", false) {
  const CMSManager* manager = GetCMSManager();
  if (manager != nullptr) {
    rgbChoices = manager->GetRGBProfiles();
    cmykChoices = manager->GetCMYKProfiles();
  }
  // The default's entry shows the "Default Profile" text, also when the
  // default is not installed (an entry of the empty path, its name empty).
  const auto mark_default = [](ProfileNameMap& choices, const std::wstring& path) {
    const auto found = choices.find(path);
    const std::wstring name = found != choices.end() ? found->second : std::wstring();
    choices[path] =
        cm_dialog_text(kConvertFromCMYKTable, L"Default Profile", L"{profileName}", name);
    return choices[path];
  };
  rgbSelected.SetValue(mark_default(rgbChoices, get_default_rgb_profile_name()));
  FillProfileList(rgbChoices, rgbProfiles, rgbSelected);
  std::wstring cmyk_choice = mark_default(cmykChoices, get_default_cmyk_profile_name());
  if (!embedded_name.empty()) {
    cmyk_choice =
        cm_dialog_text(kConvertFromCMYKTable, L"Embedded Profile", L"{profileName}", embedded_name);
    cmykChoices[kEmbeddedCMYKProfileKey] = cmyk_choice;
  }
  cmykSelected.SetValue(cmyk_choice);
  FillProfileList(cmykChoices, cmykProfiles, cmykSelected);
  info.SetValue(cm_dialog_text(kConvertFromCMYKTable, L"Info", L"{documentName}", document_name));
}

std::wstring ConvertFromCMYKDialogData::ChosenRGBPath() const {
  return FindProfilePathByName(rgbChoices, rgbSelected.GetValue());
}

std::wstring ConvertFromCMYKDialogData::ChosenCMYKPath() const {
  return FindProfilePathByName(cmykChoices, cmykSelected.GetValue());
}

bool ShowConvertFromCMYKDialog(const std::wstring& document_name, bool has_embedded,
                               ICMProfile* cmyk, ICMProfile* rgb) {
  const std::wstring embedded =
      has_embedded && cmyk != nullptr ? cmyk->GetDescription() : std::wstring();
  ConvertFromCMYKDialogData data(document_name, embedded);
  if (!pdd::accepted(kConvertFromCMYKLayout)) return false;
  const std::wstring rgb_path = data.ChosenRGBPath();
  if (rgb != nullptr && !rgb_path.empty()) rgb->OpenFile(rgb_path);
  const std::wstring cmyk_path = data.ChosenCMYKPath();
  if (cmyk != nullptr && !cmyk_path.empty() && cmyk_path != kEmbeddedCMYKProfileKey)
    cmyk->OpenFile(cmyk_path);
  return true;
}

void install_profile_dialogs() {
  menus::register_effect_entry_point("ShowAssignProfileDialog", [](const menus::EffectArguments&) {
    ShowAssignProfileDialog();
    return menus::EntryOutcome::kDone;
  });
  menus::register_effect_entry_point("ShowConvertToProfileDialog",
                                     [](const menus::EffectArguments&) {
                                       ShowConvertToProfileDialog();
                                       return menus::EntryOutcome::kDone;
                                     });
  profile_questions().convert_from_cmyk = &ShowConvertFromCMYKDialog;
}
