#include "app/colour/management/ProofingDialog.h"

#include <vector>

#include "app/colour/ColourManagementSettings.h"
#include "app/colour/management/CMDocument.h"
#include "app/document/model/CanvasBinding.h"
#include "app/document/model/Picture.h"
#include "app/document/view/EditArea.h"
#include "app/menus/EffectCommands.h"
#include "app/menus/MenuDispatch.h"
#include "app/windows/Dialog.h"

namespace menus = Quarn::Brushwerk::Menus;

namespace {

std::wstring initial_proofing_profile() {
  const CMSManager* manager = GetCMSManager();
  return manager != nullptr ? manager->GetInitialCMYKProfileName() : std::wstring();
}

}  // namespace

ProofingDialogData::ProofingDialogData(canvas* front)
    : profiles(kProofingListSource, {}, false),
      selected(kProofingSelectedSource, initial_proofing_profile(), true),
      intent(kProofingIntentSource, 2, true),
      turnOn(kProofingTurnOnSource, false, false),
      turnOnEnabled(kProofingTurnOnEnabledSource, front != nullptr, false) {
  if (const CMSManager* manager = GetCMSManager())
    FillProfileList(manager->GetOutputProfiles(), profiles, selected);
  if (const ICMDocument* cm = get_cm_document(front)) turnOn.SetValue(cm->IsProofing());
}

bool ShowProofingDialog() {
  namespace fw = Quarn::Brushwerk::Framework;
  canvas* front = get_current_picture();
  // The settings are written back when the data goes, after the documents
  // were refreshed through its live sources.
  ProofingDialogData data(front);
  if (fw::RunDialogLayout(kColorProofingLayout) != fw::DialogLayoutResult::kAccepted) return false;
  if (ICMDocument* cm = get_cm_document(front)) cm->SetProofing(data.turnOn.GetValue());
  // A copy: a refresh may open or close a window.
  const std::vector<EditArea*> areas = menus::menu_dispatch_globals().open_edit_areas;
  for (EditArea* area : areas)
    if (area != nullptr && area->document != nullptr) refresh_picture_window(area->document);
  return true;
}

void install_proofing_dialog() {
  menus::register_effect_entry_point("ShowColorProofingDialog", [](const menus::EffectArguments&) {
    return ShowProofingDialog() ? menus::EntryOutcome::kDone : menus::EntryOutcome::kCancelled;
  });
}
