// The colour proofing settings: the output profile every proofed document
// is shown through and the intent it is entered with, both shared by all
// documents and persistent, and the front document's proofing switch.
// Proofing never changes a document's pixels: only its display transform
// passes through the profile (CMProfiles.h, get_proofing_profile_name).
//
// Main thread; modal.
#pragma once

#include <string>
#include <vector>

#include "app/databinding/DataSource.h"

class canvas;

inline constexpr char kColorProofingLayout[] = "CM Color Proofing";
inline constexpr char kProofingListSource[] = "Dialog-CMProofing-Profiles";
inline constexpr char kProofingSelectedSource[] = "Dialog-CMProofing-Profiles-Selected";
inline constexpr char kProofingIntentSource[] = "Dialog-CMProofing-RenderingIntent";
inline constexpr char kProofingTurnOnSource[] = "Dialog-CMProofing-TurnOn";
inline constexpr char kProofingTurnOnEnabledSource[] = "Dialog-CMProofing-TurnOn-Enabled";

class ProofingDialogData {
 public:
  template <typename T>
  using DataSource = Quarn::Brushwerk::DataBinding::DataSource<T>;

  // The list from the output profiles; the switch from `front` (null: none,
  // the switch disabled). With no output profile the list is empty and the
  // stored selection stays.
  explicit ProofingDialogData(canvas* front);
  ProofingDialogData(const ProofingDialogData&) = delete;
  ProofingDialogData& operator=(const ProofingDialogData&) = delete;

  DataSource<std::vector<std::wstring>> profiles;
  DataSource<std::wstring> selected;
  DataSource<int16_t> intent;  // as the dialogs number it
  DataSource<bool> turnOn;
  DataSource<bool> turnOnEnabled;
};

// Runs the dialog. OK sets the front document's proofing and refreshes every
// open document, so that a new profile or intent shows in all proofed ones.
// False when cancelled or the layout is missing.
bool ShowProofingDialog();

// Binds the Canvas menu's entry point.
void install_proofing_dialog();
