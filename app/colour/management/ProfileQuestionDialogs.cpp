#include "app/colour/management/ProfileQuestionDialogs.h"

#include <iterator>

#include "app/colour/ColourManagementSettings.h"
#include "app/services/StringTables.h"
#include "app/windows/Dialog.h"

namespace {

namespace fw = Quarn::Brushwerk::Framework;

struct SelectorAnswer {
  const wchar_t* keyword;
  ProfileChoice choice;
};

// The answer the keyword stands for; cancelled for one the question does
// not know.
ProfileChoice answer_for(const std::wstring& keyword, const SelectorAnswer* answers, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (keyword == answers[i].keyword) return answers[i].choice;
  return ProfileChoice::kCancelled;
}

bool accepted(const char* layout) {
  return fw::RunDialogLayout(layout) == fw::DialogLayoutResult::kAccepted;
}

constexpr SelectorAnswer kMissingAnswers[] = {
    {L"DefaultProfile", ProfileChoice::kDefaultRGB},
    {L"SelectedProfile", ProfileChoice::kSelected},
    {L"NoProfile", ProfileChoice::kNoProfile},
};
constexpr SelectorAnswer kMismatchAnswers[] = {
    {L"EmbeddedProfile", ProfileChoice::kEmbedded},
    {L"DefaultProfile", ProfileChoice::kDefaultRGB},
    {L"SelectedProfile", ProfileChoice::kSelected},
};
constexpr SelectorAnswer kPlaceAnswers[] = {
    {L"ImageProfile", ProfileChoice::kEmbedded},
    {L"DocumentProfile", ProfileChoice::kTargetDocument},
    {L"NoProfile", ProfileChoice::kNoProfile},
};

void fill_rgb_list(Quarn::Brushwerk::DataBinding::DataSource<std::vector<std::wstring>>& list,
                   Quarn::Brushwerk::DataBinding::DataSource<std::wstring>& selection) {
  if (const CMSManager* manager = GetCMSManager())
    FillProfileList(manager->GetRGBProfiles(), list, selection);
}

}  // namespace

std::wstring cm_dialog_text(const wchar_t* table, const wchar_t* key,
                            const std::wstring& placeholder, const std::wstring& value) {
  std::wstring text = GetStringTables().Lookup(table, key);
  for (size_t at = text.find(placeholder); at != std::wstring::npos;
       at = text.find(placeholder, at + value.size()))
    text.replace(at, placeholder.size(), value);
  return text;
}

MissingProfileDialogData::MissingProfileDialogData(const std::wstring& document_name)
    : docInfoCaption(kMissingCaptionSource, L"", false),
      rgbProfiles(kQuestionRGBListSource, {}, false),
      selected(kMissingSelectedSource, L"", true),
      useDefaultCaption(kMissingUseDefaultSource, L"", false),
      selector(kMissingSelectorSource, L"DefaultProfile", false) {
  fill_rgb_list(rgbProfiles, selected);
  // Read without a source of its own: the settings are not written back
  // for a question.
  defaultName = read_cm_setting<std::wstring>(kCMRGBSetting, L"");
  if (defaultName.empty()) defaultName = selected.GetValue();
  useDefaultCaption.SetValue(
      cm_dialog_text(kMissingProfileTable, L"Use Default", L"{profile}", defaultName));
  selectionAtOpen = selected.GetValue();
  selectionWatcher_.Bind(&selected, this, &MissingProfileDialogData::SelectionChanged, false);
  docInfoCaption.SetValue(
      cm_dialog_text(kMissingProfileTable, L"Missing Profile Info1", L"{fullname}", document_name));
}

MissingProfileDialogData::~MissingProfileDialogData() {
  selected.RemoveListener(&selectionWatcher_);
}

void MissingProfileDialogData::SelectionChanged(Quarn::Brushwerk::DataBinding::IDataSource*) {
  if (selected.GetValue() != selectionAtOpen) selector.SetValue(L"SelectedProfile");
}

ProfileMismatchDialogData::ProfileMismatchDialogData(const std::wstring& document_name,
                                                     const std::wstring& embedded,
                                                     const std::wstring& default_rgb)
    : docInfoCaption(kMismatchCaptionSource, L"", false),
      useEmbeddedCaption(kMismatchUseEmbeddedSource, L"", false),
      rgbProfiles(kQuestionRGBListSource, {}, false),
      selected(kMismatchSelectedSource, L"", true),
      useDefaultCaption(kMismatchUseDefaultSource, L"", false),
      selector(kMismatchSelectorSource, L"DefaultProfile", false) {
  fill_rgb_list(rgbProfiles, selected);
  docInfoCaption.SetValue(cm_dialog_text(kProfileMismatchTable, L"Profile Mismatch Info1",
                                         L"{fullname}", document_name));
  useEmbeddedCaption.SetValue(
      cm_dialog_text(kProfileMismatchTable, L"Use Embedded", L"{profile}", embedded));
  useDefaultCaption.SetValue(
      cm_dialog_text(kProfileMismatchTable, L"Use Default", L"{profile}", default_rgb));
}

PlaceProfileMismatchDialogData::PlaceProfileMismatchDialogData(const std::wstring& image_profile,
                                                               const std::wstring& document_profile)
    : useImageCaption(kPlaceUseImageSource, L"", false),
      useDocumentCaption(kPlaceUseDocumentSource, L"", false),
      selector(kPlaceSelectorSource, L"DocumentProfile", false) {
  useDocumentCaption.SetValue(
      cm_dialog_text(kPlaceProfileMismatchTable, L"Use Document", L"{profile}", document_profile));
  useImageCaption.SetValue(
      cm_dialog_text(kPlaceProfileMismatchTable, L"Use Image", L"{profile}", image_profile));
}

ProfileChoice ShowMissingProfileDialog(const std::wstring& document_name, std::wstring* selected) {
  if (selected != nullptr) selected->clear();
  MissingProfileDialogData data(document_name);
  if (!accepted(kMissingProfileLayout)) return ProfileChoice::kCancelled;
  const ProfileChoice choice =
      answer_for(data.selector.GetValue(), kMissingAnswers, std::size(kMissingAnswers));
  if (choice == ProfileChoice::kSelected && selected != nullptr)
    *selected = data.selected.GetValue();
  return choice;
}

ProfileChoice ShowProfileMismatchDialog(const std::wstring& document_name,
                                        const std::wstring& embedded_name,
                                        const std::wstring& default_name, std::wstring* selected) {
  if (selected != nullptr) selected->clear();
  ProfileMismatchDialogData data(document_name, embedded_name, default_name);
  if (!accepted(kMismatchProfileLayout)) return ProfileChoice::kCancelled;
  const ProfileChoice choice =
      answer_for(data.selector.GetValue(), kMismatchAnswers, std::size(kMismatchAnswers));
  if (choice == ProfileChoice::kSelected && selected != nullptr)
    *selected = data.selected.GetValue();
  return choice;
}

ProfileChoice ShowPlaceProfileMismatchDialog(const std::wstring& image_profile,
                                             const std::wstring& document_profile) {
  PlaceProfileMismatchDialogData data(image_profile, document_profile);
  if (!accepted(kPlaceProfileMismatchLayout)) return ProfileChoice::kCancelled;
  return answer_for(data.selector.GetValue(), kPlaceAnswers, std::size(kPlaceAnswers));
}

void install_profile_question_dialogs() {
  ProfileQuestions& questions = profile_questions();
  questions.missing = ShowMissingProfileDialog;
  questions.mismatch = ShowProfileMismatchDialog;
  questions.place = ShowPlaceProfileMismatchDialog;
}
