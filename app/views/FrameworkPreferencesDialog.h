// The Preferences dialog of the layout files ("Preferences Dialog"), which
// the Preferences command opens under the simplified interface: what the
// Sketch Pad does at launch, whether document windows show scroll bars, the
// drawing cursor, the mail program that sends images and whether updates
// are looked for automatically.
//
// The five settings are persistent data sources. Three of them are mirrored
// into globals that the rest of the program reads (at launch, scroll bars,
// mail client), following every change of their source, also while the
// dialog is up; Cancel puts the sources, and through them the globals, back.
// The scroll bars, the cursor and the update checks are applied on OK only.
// At start-up one data object is made and dropped again (a general
// initialiser), so that the globals hold the stored values from the first.
//
// No software-update checker exists here: the update setting is kept as the
// user default "SUEnableAutomaticChecks" for one to read.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "app/databinding/DataSource.h"
#include "app/framework/Attribute.h"

inline constexpr char kPrefsAtLaunchSetting[] = "Dialog-Prefs-AtLaunch";
inline constexpr char kPrefsShowScrollsSetting[] = "Dialog-Prefs-ShowScrolls";
inline constexpr char kPrefsCursorSetting[] = "Dialog-Prefs-Cursor";
inline constexpr char kPrefsMailClientSetting[] = "Dialog-Prefs-Mac-Client";
inline constexpr char kPrefsUpdateSetting[] = "Dialog-Prefs-Update";
inline constexpr char kPreferencesDialogLayout[] = "Preferences Dialog";
inline constexpr char kAutomaticUpdateChecksDefault[] = "SUEnableAutomaticChecks";

// Cursor choices: 0 the brush ghost, 1 and 2 the two plain drawing cursors.
enum PrefsCursorChoice : int16_t {
  kPrefsCursorGhost = 0,
  kPrefsCursorPlain = 1,
  kPrefsCursorSimple = 2,
};

// The mirrored globals. At launch is handed to the Sketch Pad's start (1
// until a preference is loaded); the mail client indexes the mail programs
// of sending by e-mail. The scroll-bar global is ShowScrollBars()
// (app/framework/AppServices.h).
int16_t& preferences_at_launch();
int16_t& preferences_mail_client();

class PrefsDialogData {
 public:
  template <typename T>
  using DataSource = Quarn::Brushwerk::DataBinding::DataSource<T>;

  PrefsDialogData();
  PrefsDialogData(const PrefsDialogData&) = delete;
  PrefsDialogData& operator=(const PrefsDialogData&) = delete;

  DataSource<int16_t> atLaunch;
  DataSource<bool> showScrollBars;
  DataSource<int16_t> cursor;
  DataSource<int16_t> mailClient;
  DataSource<bool> updateChecks;

 private:
  // The document windows keep a flag of their own for the strips they
  // reserve; it follows the scroll-bar global.
  void ScrollBarsMirrored(Quarn::Brushwerk::DataBinding::IDataSource* source);

  Quarn::Brushwerk::DataBinding::AttributeBinding<bool, PrefsDialogData> scrollBarsMirror_;
  Quarn::Brushwerk::DataBinding::AttributeBinding<int16_t, PrefsDialogData> atLaunchMirror_;
  Quarn::Brushwerk::DataBinding::AttributeBinding<int16_t, PrefsDialogData> mailClientMirror_;
};

// Applies a cursor choice (its low byte): the drawing cursor kind and the
// two brush-ghost switches of the general preferences, then the cursors of
// that kind, and stores the general preferences. A choice outside 0..2
// changes nothing (false).
bool apply_preferences_cursor(int16_t choice);

// Runs the dialog; on OK the scroll bars, the cursor and the update checks
// are applied. False when cancelled, or when the layout is missing (nothing
// shown or applied then).
bool RunPreferencesDialog();

// Binds the Preferences command's entry point and adds the start-up
// initialiser (once per process).
void register_framework_preferences_dialog();
void reset_framework_preferences_dialog_for_tests();
