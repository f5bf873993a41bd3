#include "app/menus/MoviePrefsCommands.h"
#include "app/workspace/WorkspaceManager.h"

#include <algorithm>
#include <string>
#include <utility>

#include "app/document/view/EditArea.h"
#include "app/document/view/ViewState.h"
#include "app/fileio/DocumentWindows.h"
#include "app/menus/CommandConditionTable.h"
#include "app/menus/MenuDispatch.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/menus/WorkspaceArchiveCommands.h"
#include "app/menus/WorkspaceDialogs.h"
#include "app/services/Alerts.h"
#include "platform/os/clock.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/menus.h"

namespace Quarn::Brushwerk::Menus {
namespace movie_prefs_commands_detail {

constexpr int16_t kConditionStrokeCurrent = 84;
constexpr int16_t kConditionClearNewFrames = 117;
constexpr int16_t kHelpDocumentsTable = 601;

constexpr const char* kRunFrameStackCommand = "run_frame_stack_command";
constexpr const char* kRunPreferencesDialog = "run_preferences_dialog";
constexpr const char* kShowColourManagementSettings = "ShowCMSettingsDialog";
constexpr const char* kShowWelcomeDialog = "ShowWelcomeDialog";
constexpr const char* kCheckForUpdates = "check_for_updates";
constexpr const char* kStartVideoCapture = "start_video_capture";
constexpr const char* kGrabVideoFrame = "grab_video_frame";
constexpr const char* kEndVideoCapture = "end_video_capture";

constexpr MovieCommand kMovieCommands[] = {
    {"MenuMovie|Add_Frames", 6, 1},
    {"MenuMovie|Delete_Frames", 99, 2},
    {"MenuMovie|Erase_Frames", 127, 3},
    {"MenuMovie|Go_To_Frame", 146, 4},
    {"MenuMovie|Clear_New_Frames", 527, 6},
    {"MenuMovie|Insert_Movie", 166, 7},
    {"MenuMovie|Apply_Script_To_Movie", 21, 9},
    {"MenuMovie|Apply_Stroke_To_Movie", 17, 10},
    {"MenuMovie|Set_Grain_Position", 410, 11},
    {"MenuMovie|Set_Movie_Clone_Source", 428, 12},
};

constexpr PreferencesPage kPreferencesPages[] = {
    {"MenuPreferences|General", 143, 1},
    {"MenuPreferences|Prefs_Single", 143, 1},
    {"MenuPreferences|Brush_Tracking", 36, 2},
    {"MenuPreferences|Customize_Keys", 142, 3},
    {"MenuPreferences|Undo", 608, 4},
    {"MenuPreferences|Shapes", 498, 5},
    {"MenuPreferences|Palettes_and_UI", 644, 6},
    {"MenuPreferences|Memory_Scratch", 645, 7},
};

constexpr EnableRule kMovieRule{.needs = {kConditionPictureOpen, kConditionPictureInFrameStack},
                                .not1 = {13}};
constexpr EnableRule kStrokeMovieRule{
    .needs = {kConditionPictureOpen, kConditionPictureInFrameStack, kConditionStrokeCurrent},
    .not1 = {13}};

// The modifier keys of a do-handler's call, and the item of its menu.
int16_t item_of(const CommandCall& call) {
  return int16_t(call.menu_selection & 0xFFFF);
}

void add_movie_entry(const char* key, const char* entry) {
  register_command(key, kNoCommandId,
                   [entry](const CommandCall&) { run_named_entry_point(entry); });
}

struct MovieState {
  bool capture_aborted = false;
};

MovieState& movie_state() {
  static MovieState s;
  return s;
}

// The next click or key press within `ticks`; false when none came. The
// event loop's timers keep running meanwhile (the capture window's live
// picture is one), so the wait goes in slices up to the next timer.
bool wait_for_event(uint16_t mask, uint32_t ticks, bw::platform::EventRecord* event) {
  namespace pm = bw::platform;
  const uint32_t start = pm::TickCount();
  for (;;) {
    const uint32_t waited = pm::TickCount() - start;
    if (waited >= ticks) {
      *event = pm::EventRecord{};
      return false;
    }
    // At least a tick, so that a timer due again at once cannot spin this.
    const uint32_t slice =
        std::clamp<uint32_t>(pm::ticks_until_next_event_loop_timer(), 1, ticks - waited);
    if (pm::wait_next_event(mask, slice, nullptr, event)) return true;
    pm::fire_due_event_loop_timers();
  }
}

constexpr uint16_t mask_of(uint16_t what) {
  return uint16_t(1u << what);
}

}  // namespace movie_prefs_commands_detail

using namespace movie_prefs_commands_detail;

std::span<const MovieCommand> movie_commands() {
  return kMovieCommands;
}

std::span<const PreferencesPage> preferences_pages() {
  return kPreferencesPages;
}

void EnableClearNewFrames(CommandEnableRecord& record) {
  if (!enabler_may_act(record)) return;
  apply_enable_rule(record, kMovieRule);
  const int16_t answer = IsCommandAvailable(kConditionClearNewFrames);
  if (answer == kConditionLeave || record.menu_id == 0 || record.item == 0) return;
  bw::platform::CheckMenuItem(bw::platform::GetMenuHandle(record.menu_id), uint16_t(record.item),
                              answer == kConditionHolds);
}

bool brush_creator_has_edit_area() {
  const EditArea* area = current_edit_area();
  if (area == nullptr || area->document == nullptr) return false;
  for (const bw::views::OpenDocumentWindow& open : bw::views::document_windows_state().documents)
    if (open.document == area->document) return open.brush_creator;
  return false;
}

void EnableCustomizeKeys(CommandEnableRecord& record) {
  if (!enabler_may_act(record)) return;
  if (brush_creator_has_edit_area()) record.enable = false;
}

bool open_help_page(int16_t entry, const wchar_t* key) {
  if (open_indexed_url(kHelpDocumentsTable, entry, false)) return true;
  return open_string_table_url(L"TokenizedURL", key, true);
}

bool welcome_dialog_available() {
  return named_entry_point_bound(kShowWelcomeDialog);
}

bool update_check_available() {
  return named_entry_point_bound(kCheckForUpdates);
}

bool& video_capture_aborted() {
  return movie_state().capture_aborted;
}

VideoGrabResult grab_video(int16_t source) {
  namespace pm = bw::platform;
  movie_state().capture_aborted = false;
  if (!named_entry_point_bound(kStartVideoCapture)) {
    ::log_alert_text("Grab Video: no video source is available");
    return VideoGrabResult::kNoCapture;
  }
  const std::optional<int32_t> started = run_named_entry_point(kStartVideoCapture, {source});
  if (movie_state().capture_aborted) {
    movie_state().capture_aborted = false;
    return VideoGrabResult::kAborted;
  }
  if (!started || *started != 0) return VideoGrabResult::kNoCapture;
  // The click that takes the frame; a key press cancels, and so does a wait
  // that runs out.
  pm::EventRecord event;
  VideoGrabResult result = VideoGrabResult::kCancelled;
  if (wait_for_event(uint16_t(mask_of(pm::kMouseDownEvent) | mask_of(pm::kKeyDownEvent)),
                     kVideoPressWaitTicks, &event) &&
      event.what == pm::kMouseDownEvent) {
    run_named_entry_point(kGrabVideoFrame);
    result = VideoGrabResult::kGrabbed;
    // The release; with no more input the button counts as up.
    wait_for_event(mask_of(pm::kMouseUpEvent), kVideoReleaseWaitTicks, &event);
  }
  pm::FlushEvents(uint16_t(mask_of(pm::kMouseDownEvent) | mask_of(pm::kMouseUpEvent)));
  run_named_entry_point(kEndVideoCapture);
  return result;
}

void register_movie_prefs_commands() {
  declare_named_entry_points({kRunFrameStackCommand, kRunPreferencesDialog,
                              kShowColourManagementSettings, kShowWelcomeDialog, kCheckForUpdates,
                              kStartVideoCapture, kGrabVideoFrame, kEndVideoCapture});
  for (const MovieCommand& m : kMovieCommands) {
    CommandEnabler enabler;  // the table's shared movie rule
    if (m.operation == 6) enabler = &EnableClearNewFrames;
    if (m.operation == 10) enabler = rule_enabler(kStrokeMovieRule);
    register_command(
        m.key, m.command,
        [op = m.operation](const CommandCall&) {
          run_named_entry_point(kRunFrameStackCommand, {op});
        },
        std::move(enabler));
  }
  for (const PreferencesPage& p : kPreferencesPages) {
    const bool customize_keys = p.page == 3;
    register_command(
        p.key, p.command,
        [page = p.page, customize_keys](const CommandCall& call) {
          if (customize_keys && call.valid == 0) return;
          run_named_entry_point(kRunPreferencesDialog, {page});
        },
        customize_keys ? CommandEnabler(&EnableCustomizeKeys) : CommandEnabler());
  }
  // Items that have no page here: they keep their place in the menus and
  // do nothing.
  for (const char* key :
       {"MenuPreferences|Save", "MenuPreferences|Operating_System", "MenuUnknown|WindowsPrefs"})
    register_command(key, kNoCommandId, [](const CommandCall&) {});
  add_movie_entry("MenuPreferences|Color_Management", kShowColourManagementSettings);

  register_command("MenuHelp|Welcome", kNoCommandId, [](const CommandCall&) {
    run_named_entry_point(kShowWelcomeDialog, {0, 1});
  });
  register_command("MenuHelp|About", kNoCommandId, [](const CommandCall&) {
    run_named_entry_point(kShowWelcomeDialog, {1, 1});
  });
  register_command("MenuHelp|Help", kNoCommandId,
                   [](const CommandCall&) { open_help_page(1, L"Help"); });
  register_command("MenuHelp|TechSupport", kNoCommandId,
                   [](const CommandCall&) { open_help_page(2, L"TechSupport"); });
  register_command("MenuHelp|GettingStarted", kNoCommandId,
                   [](const CommandCall&) { open_help_page(12, L"GettingStarted"); });
  register_command("MenuHelp|CheckForUpdates", kNoCommandId,
                   [](const CommandCall&) { run_named_entry_point(kCheckForUpdates, {1}); });

  register_command("MenuWorkspace|Customize_Workspace", kNoCommandId,
                   [](const CommandCall&) { RunCustomizeWorkspaceDialog(); });
  register_command("MenuWorkspace|New_Workspace", kNoCommandId,
                   [](const CommandCall&) { RunNewWorkspaceCommand(); });
  register_command("MenuWorkspace|Import_Workspace", kNoCommandId,
                   [](const CommandCall&) { run_import_workspace(); });
  register_command("MenuWorkspace|Export_Workspace", kNoCommandId,
                   [](const CommandCall&) { run_export_workspace(); });
  // Every workspace item of the workspace menu runs this command; the item
  // names the workspace.
  register_command("MenuWorkspace|Default", kNoCommandId, [](const CommandCall& call) {
    (void)CWorkspaceManager::GetInstance().SwitchToMenuItem(uint16_t(item_of(call)));
  });

  register_command("MenuMacOther|Grab_Video_1", kNoCommandId,
                   [](const CommandCall&) { grab_video(1); });
  register_command("MenuMacOther|Grab_Video_2", kNoCommandId,
                   [](const CommandCall&) { grab_video(2); });
}

void reset_movie_prefs_commands_for_tests() {
  movie_state() = MovieState{};
}

}  // namespace Quarn::Brushwerk::Menus
