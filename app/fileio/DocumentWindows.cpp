#include "app/fileio/DocumentWindows.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/databinding/FeatureSwitches.h"
#include "app/document/model/CanvasBinding.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/seams/FileSeams.h"
#include "app/document/selection/LayerSelection.h"
#include "app/document/selection/SelectionState.h"
#include "app/document/undo/UndoStack.h"
#include "app/fileio/DocumentFiles.h"
#include "app/fileio/DocumentWindowSeams.h"
#include "app/fileio/MovieDocuments.h"
#include "app/fileio/NativeDocument.h"
#include "app/formats/framestack/FrameStackFiles.h"
#include "app/formats/psd/PsdReader.h"
#include "app/scripts/DocumentFileScripts.h"
#include "app/services/Alerts.h"
#include "app/services/InterfaceState.h"
#include "app/services/MessageBoxes.h"
#include "app/services/StringTables.h"
#include "app/tools/PaintStroke.h"
#include "app/tools/ToolChoice.h"
#include "app/tools/ToolManager.h"
#include "foundation/TextEncoding.h"
#include "platform/os/system.h"
#include "platform/toolbox/display.h"
#include "platform/toolbox/modal_dialog.h"

namespace bw::views {

namespace bp = bw::platform;

namespace {

bp::RegionRect main_display_work_area() {
  const auto& displays = bp::Displays();
  if (displays.empty()) return bp::RegionRect{0, 0, 0, 0};
  return displays[size_t(bp::MainDisplayIndex())].work_area;
}

std::vector<OpenDocumentWindow>::iterator find_entry(canvas* document) {
  auto& list = document_windows_state().documents;
  return std::find_if(list.begin(), list.end(),
                      [document](const OpenDocumentWindow& e) { return e.document == document; });
}

std::string window_title(canvas* document) {
  std::string title = picture_window_title(document).UTF8String();
  if (title.empty()) title = document->file_name.UTF8String();
  return title;
}

// The bounds of the next window: the text's when it holds four numbers that
// make a rectangle of at least kMinStoredWindowSide on each side (a smaller
// one could not be grabbed again), else staggered from the first place by
// the windows open.
bp::RegionRect window_bounds(canvas* document, const char* bounds, bool brush_creator) {
  int left = 0, top = 0, right = 0, bottom = 0;
  if (bounds != nullptr && std::sscanf(bounds, "%d %d %d %d", &left, &top, &right, &bottom) == 4 &&
      int64_t(right) - left >= kMinStoredWindowSide &&
      int64_t(bottom) - top >= kMinStoredWindowSide)
    return bp::RegionRect{left, top, right, bottom};
  if (brush_creator)
    return default_document_window_rect(document, true, main_display_work_area(), false);
  // The legacy window style places a new window against the desk and sizes
  // it by the size steps, its title bar inside the area and a pixel clear
  // of its edges; the other style staggers it at the picture's size until
  // the framework window fits it to its display.
  if (bp::GetUserDefaultBool("LegacyDocumentWindow")) {
    bp::RegionRect area = new_window_area(true);
    area.top += bp::kTitleBarHeight + 1;
    area.left += 1;
    area.right -= 1;
    area.bottom -= 1;
    return default_document_window_rect(document, false, area, true);
  }
  // The stagger starts as far into the area as it does on a bare main
  // display: docked palettes, the toolbox and the palettes down the right
  // edge (the same area as without them when none is shown) and another
  // display move it along, so that a new picture opens beside the palettes.
  const bp::RegionRect main = main_display_work_area();
  const bp::RegionRect area = new_window_area(true);
  const int32_t step = kWindowStagger * int32_t(document_windows_state().documents.size() % 10);
  const int32_t l = area.left - main.left + kFirstWindowLeft + step;
  const int32_t t = area.top - main.top + kFirstWindowTop + step;
  return bp::RegionRect{l, t, l + document->width, t + document->height};
}

bool add_window(canvas* document, const char* bounds, bool brush_creator) {
  if (document == nullptr) return false;
  if (find_entry(document) != document_windows_state().documents.end()) {
    make_current(document);
    return true;
  }
  bp::WindowRef window =
      bp::NewWindow(window_bounds(document, bounds, brush_creator), window_title(document),
                    !brush_creator, 0, true, true, reinterpret_cast<uintptr_t>(document));
  if (window == nullptr) return false;
  auto& list = document_windows_state().documents;
  list.insert(list.begin(), OpenDocumentWindow{document, window, brush_creator});
  document->document_window = reinterpret_cast<DocumentWindow*>(window);
  document_window_opened(document, window);
  // A tool that refuses the change keeps the old document current; the new
  // window is open all the same. No "change_file" here: it would come
  // before the record that makes the document, which a replay could not
  // find yet.
  switch_current_document(document, false);
  return true;
}

std::string document_name(const canvas* document) {
  const char* name = document->file_name.UTF8CString();
  return name != nullptr ? name : "";
}

bool unattended() {
  return is_chromeless_mode() || !bp::HasAlertRunner();
}

// Questions whose first button throws work away.
bool first_button_discards(const std::string& key) {
  return key == "Message Boxes|Revert To Saved";
}

std::vector<std::string> button_titles(int16_t button_set) {
  switch (button_set) {
    case kButtonSetOk:
      return {"OK"};
    case kButtonSetOkCancel:
      return {"OK", "Cancel"};
    default:
      return {"Yes", "No", "Cancel"};
  }
}

}  // namespace

bp::RegionRect new_window_area(bool legacy) {
  auto area = document_window_view_services().new_window_area;
  return area != nullptr ? area(legacy) : main_display_work_area();
}

DocumentWindowsState& document_windows_state() {
  static DocumentWindowsState state;
  return state;
}

NewDocumentSettings& new_document_defaults() {
  static NewDocumentSettings defaults;
  return defaults;
}

void reset_document_windows_for_tests() {
  DocumentWindowsState& state = document_windows_state();
  while (!state.documents.empty()) close_document(state.documents.front().document, false);
  state = DocumentWindowsState{};
  new_document_defaults() = NewDocumentSettings{};
}

std::string default_document_name() {
  std::string text =
      WStringToUTF8(GetStringTables().Lookup(L"File New Dialog", L"Default Document Name"));
  if (text.empty()) text = "Untitled-{0}";
  int16_t& counter = document_windows_state().next_default_name;
  const std::string number = std::to_string(counter);
  counter = int16_t(counter + 1);
  for (size_t at = text.find("{0}"); at != std::string::npos;
       at = text.find("{0}", at + number.size()))
    text.replace(at, 3, number);
  return text;
}

canvas* new_document(const NewDocumentSettings& settings, uint32_t paper, const std::string& name) {
  canvas* document = NewPicture(settings.height, settings.width, nullptr, paper, false);
  if (document == nullptr) return nullptr;
  document->resolution = float(settings.resolution);
  document->resolution_settings[0] = settings.width_unit;
  document->resolution_settings[1] = settings.height_unit;
  document->resolution_settings[2] = settings.resolution_unit;
  set_picture_name(document, TVXStringUTF8(name.c_str()));
  return document;
}

Result<canvas*> new_document_with_window(const NewDocumentSettings& settings, uint32_t paper,
                                         int16_t kind, const std::string& name) {
  const bool brush_creator = kind >= 1;
  // The Brush Creator's scratch document is named from its string table
  // (the localised texts, else the resource list of that number).
  std::string title = brush_creator ? localized_system_string(800, 1) : name;
  if (brush_creator && title.empty()) title = GetIndString(800, 1);
  if (title.empty()) title = default_document_name();
  const Status not_made = Status::alert(bw::fileio::kAlertNativeNoDocument, kVXErrNoMemory);
  canvas* document = new_document(settings, paper, title);
  if (document == nullptr) return not_made;
  bw::fileio::document_file_state(document).new_document = true;
  // A window that could not be opened leaves nothing behind: the document
  // goes too, and the caller sees the failure.
  if (!add_window(document, nullptr, brush_creator)) {
    bw::fileio::forget_document_file_state(document);
    release_picture(document);
    return not_made;
  }
  // File New's movie: the document becomes the movie's first frame.
  if (settings.movie && !brush_creator) {
    if (Status movie =
            bw::fileio::make_new_movie(document, std::max<int32_t>(settings.frames, 1), "");
        !movie.ok()) {
      close_document(document, false);
      return movie;
    }
    // The window came forward before the document was a movie: what
    // follows the front document (the frame window) looks again.
    front_document_changed(document);
  }
  return document;
}

canvas* create_document(const NewDocumentSettings& settings, uint32_t paper, int16_t /*quiet*/,
                        const std::string& name) {
  Result<canvas*> made = new_document_with_window(settings, paper, 0, name);
  return made.ok() ? made.value() : nullptr;
}

bool open_document_window(canvas* document, const char* bounds) {
  return add_window(document, bounds, false);
}

bp::RegionRect default_document_window_rect(const canvas* document, bool brush_creator,
                                            const bp::RegionRect& area, bool legacy) {
  bp::RegionRect r = area;
  // A new window shows its picture at 100 %.
  const int32_t width = document != nullptr ? document->width : 0;
  const int32_t height = document != nullptr ? document->height : 0;
  if (brush_creator) {
    const DocumentMargins& m = kBrushCreatorMargins;
    r.right = r.left + 15 + width + m.left + m.right;
    r.bottom = r.top + 15 + height + m.top + m.bottom;
    return r;
  }
  if (!legacy) return r;
  static constexpr double kSizeSteps[] = {1.0,        2.0 / 3.0,  0.5,   1.0 / 3.0,
                                          0.25,       1.0 / 6.0,  0.125, 1.0 / 12.0,
                                          1.0 / 16.0, 1.0 / 20.0, 0.0425};
  for (const double f : kSizeSteps) {
    const int32_t w = std::max<int32_t>(100, int32_t(double(width) * f + 15.0));
    const int32_t h = std::max<int32_t>(100, int32_t(double(height) * f + 15.0));
    if (int64_t(r.left) + w <= r.right && int64_t(r.top) + h <= r.bottom) {
      r.right = r.left + w;
      r.bottom = r.top + h;
      return r;
    }
  }
  return r;
}

int32_t open_document_count() {
  const auto& list = document_windows_state().documents;
  return int32_t(std::count_if(list.begin(), list.end(),
                               [](const OpenDocumentWindow& e) { return !e.brush_creator; }));
}

canvas* document_at(int32_t index) {
  if (index < 0) return nullptr;
  for (const OpenDocumentWindow& e : document_windows_state().documents)
    if (!e.brush_creator && index-- == 0) return e.document;
  return nullptr;
}

bool set_current_document(canvas* document) {
  return switch_current_document(document, true);
}

bool switch_current_document(canvas* document, bool record) {
  if (document == get_current_picture()) return true;
  ToolSuspendScope guard;
  if (!guard.suspend_for_change()) return false;
  if (canvas* leaving = get_current_picture()) current_document_leaving(leaving);
  if (document != nullptr) {
    auto& list = document_windows_state().documents;
    auto it = find_entry(document);
    if (it != list.end()) {
      const OpenDocumentWindow entry = *it;
      list.erase(it);
      list.insert(list.begin(), entry);
      bp::SelectWindow(entry.window);
    }
  }
  set_current_picture(document);
  front_document_changed(document);
  // The crop and the wand work on one document's selection: the document
  // switched to starts without one.
  if (document != nullptr) {
    namespace tools = Quarn::Brushwerk::Tools;
    const int16_t tool = get_current_tool_id();
    if (tool == tools::kCropTool || tool == tools::kMagicWandTool) {
      deselect_document(document);
      if (tool == tools::kCropTool)
        deselect_layer(document, false);
      else
        tools::reset_magic_wand();
    }
  }
  // A recording replays what follows on this document, found by its name.
  if (document != nullptr && record) record_change_file(document_name(document));
  publish_undo_state();
  if (document != nullptr) refresh_document_title(document);
  return true;
}

void make_current(canvas* document) {
  if (find_entry(document) == document_windows_state().documents.end()) return;
  set_current_document(document);
}

namespace {

bool close_document_window(canvas* document, bool ask, bool quitting) {
  auto& list = document_windows_state().documents;
  auto it = find_entry(document);
  if (it == list.end()) return false;
  // The current tool stands aside for the whole close; one that refuses
  // keeps the window open.
  ToolSuspendScope guard;
  if (!guard.suspend_for_change()) return false;
  Quarn::Brushwerk::Tools::finish_stroke_on(document);
  // A movie's frames are in its file: no save question, the current frame
  // is written back, and a frame that cannot be keeps the window open with
  // its changes.
  // Whoever keeps the document elsewhere (the Sketch Pad's book) stores it
  // first: a document stored there is unchanged and closes without a
  // question; one it could not store is asked about as any other.
  if (ask) document_window_close_asked(document);
  if (ask && document->frame_stack == nullptr && !confirm_close_document(document)) {
    make_current(document);
    return false;
  }
  if (Status kept = close_frame_stack_document(document); !kept.ok()) {
    report_failure(kept);
    make_current(document);
    return false;
  }
  it = find_entry(document);
  if (it == list.end()) return false;
  const bool was_current = get_current_picture() == document;
  const bool was_clone_source = picture_globals().clone_source == document;
  // The current tool lets go of its pending work while the document's view
  // still stands (the brush tool's anchor marker is drawn in it).
  namespace tools = Quarn::Brushwerk::Tools;
  if (tools::CTool* tool = tools::get_current_tool_object()) tool->CommitPending();
  const char* name = document->file_name.UTF8CString();
  const std::string closed_name = name != nullptr ? name : "";
  document_window_closing(document, it->window);
  update_recent_on_close(get_picture_full_path(document).UTF8String(),
                         get_window_bounds_text(document), quitting);
  bp::DisposeWindow(it->window);
  document->document_window = nullptr;
  list.erase(it);
  bw::fileio::forget_document_file_state(document);
  if (was_current) {
    set_current_picture(list.empty() ? nullptr : list.front().document);
    front_document_changed(get_current_picture());
  }
  release_picture(document);
  // No paint operation may go on into the freed document.
  tools::clear_stroke_target();
  // The released document took itself out of the clone source; the current
  // pattern, if any, stands in.
  if (was_clone_source) use_pattern_as_clone_source();
  // A recording replays the close on the same document: by name when it
  // was not the current one.
  record_close(!was_current, closed_name);
  return true;
}

}  // namespace

int16_t confirm_save_box(const std::string& name) {
  std::wstring text = GetStringTables().Lookup(L"Message Boxes", L"ConfirmSave");
  if (text.empty()) text = L"Save changes to {0}?";
  const std::wstring wide_name = UTF8ToWString(name);
  for (size_t at = text.find(L"{0}"); at != std::wstring::npos;
       at = text.find(L"{0}", at + wide_name.size()))
    text.replace(at, 3, wide_name);
  // Without a user nobody asked for the changes to go over the file: a
  // chromeless close leaves the file as it was last saved (a script saves
  // what it wants kept).
  if (is_chromeless_mode()) {
    log_alert_text(WStringToSystemString(text).c_str());
    std::fprintf(stderr, "Alert: %s (answered No: the file keeps what was last saved)\n",
                 WStringToUTF8(text).c_str());
    return kConfirmSaveNo;
  }
  return ShowMessageBox(text, kMessageBoxYesNoCancel);
}

bool confirm_close_document(canvas* document) {
  if (document == nullptr || document->change_marker.changed == 0 ||
      document->view_layout.panel_layout != 0)
    return true;
  const int16_t answer = confirm_save_box(document_name(document));
  if (answer == kConfirmSaveCancel) return false;
  if (answer != kConfirmSaveYes) return true;
  if (!bw::fileio::save_document(document, false, 1, true)) return false;
  add_recent(get_picture_full_path(document).UTF8String(), document_name(document),
             get_window_bounds_text(document));
  return true;
}

bool close_document(canvas* document, bool ask) {
  return close_document_window(document, ask, false);
}

bool close_all_documents(bool ask, bool quitting) {
  auto& list = document_windows_state().documents;
  // Each round closes the front window or ends the loop: a window that
  // stays open for any reason (kept by its answer, collapsed, not closable)
  // reports false here instead of being tried again for ever.
  while (!list.empty())
    if (!close_document_window(list.front().document, ask, quitting)) return false;
  return true;
}

bool open_file_in_window(const std::string& path, int16_t paths_answer) {
  std::string chosen = path;
  bw::fileio::OpenDocumentOptions options;
  if (paths_answer >= 0) {
    bw::fileio::native_document_state().paths_answer = paths_answer;
    psd_paths_answer() = paths_answer;
    options.ask_about_paths = true;
    options.reuse_answer = true;
  }
  bw::fileio::OpenOutcome outcome = bw::fileio::OpenOutcome::kNothing;
  canvas* document = bw::fileio::DoOpenDocument(&chosen, options, nullptr, &outcome);
  if (outcome == bw::fileio::OpenOutcome::kAlreadyOpen) return true;
  if (document == nullptr) return false;
  if (!open_document_window(document, nullptr)) {
    bw::fileio::forget_document_file_state(document);
    bw::fileio::discard_opened_picture(document);
    return false;
  }
  return true;
}

bool revert_current_document() {
  canvas* document = get_current_picture();
  if (document == nullptr) return false;
  std::string path = get_picture_full_path(document).UTF8String();
  // A played script's stroke still open ends on the pictures it painted.
  Quarn::Brushwerk::Tools::finish_stroke_on(document);
  bw::fileio::OpenDocumentOptions options;
  options.revert = true;
  canvas* fresh = bw::fileio::DoOpenDocument(&path, options, nullptr, nullptr);
  if (fresh == nullptr) return false;
  replace_document(document, fresh);
  return true;
}

bool close_current_document() {
  canvas* document = get_current_picture();
  return document != nullptr && close_document(document, true);
}

void replace_document(canvas* old, canvas* fresh) {
  auto it = find_entry(old);
  if (it == document_windows_state().documents.end() || fresh == nullptr) return;
  namespace tools = Quarn::Brushwerk::Tools;
  tools::finish_stroke_on(old);
  document_window_closing(old, it->window);
  old->document_window = nullptr;
  fresh->document_window = reinterpret_cast<DocumentWindow*>(it->window);
  it->document = fresh;
  bp::SetWRefCon(it->window, reinterpret_cast<uintptr_t>(fresh));
  it->window->title = window_title(fresh);
  document_window_opened(fresh, it->window);
  // A reader that reverts into the document itself (it resets the canvas
  // and reads the file back into it) returns the same document: it stays,
  // with the file facts the open just gave it.
  if (fresh != old) {
    bw::fileio::forget_document_file_state(old);
    if (get_current_picture() == old) {
      set_current_picture(fresh);
      front_document_changed(fresh);
    }
    release_picture(old);
  }
  // As at a close: nothing may paint on into the old pictures.
  tools::clear_stroke_target();
}

bool run_new_dialog(NewDocumentSettings* settings, uint32_t* paper, std::string* name) {
  if (settings == nullptr || paper == nullptr || name == nullptr) return false;
  if (auto runner = document_window_view_services().run_new_dialog;
      runner != nullptr && !unattended()) {
    const int16_t answer = runner(settings, paper, name);
    if (answer >= 0) return answer == 1;
  }
  // No dialog could be shown: the settings answer as they stand, so that
  // File New on the desktop still makes a document (a user is told what
  // was not asked).
  if (!unattended())
    std::fprintf(stderr,
                 "brushwerk: New: the New dialog is not available in this build; the last "
                 "settings are used\n");
  return true;
}

int16_t ask_by_key(const char* key, int16_t button_set) {
  const std::string k = key != nullptr ? key : "";
  const size_t bar = k.find('|');
  const std::string section = bar == std::string::npos ? std::string() : k.substr(0, bar);
  const std::string entry = bar == std::string::npos ? k : k.substr(bar + 1);
  std::wstring wide = GetStringTables().Lookup(UTF8ToWString(section), UTF8ToWString(entry));
  if (wide.empty()) wide = UTF8ToWString(k);
  const std::string text = WStringToUTF8(wide);
  const std::vector<std::string> buttons = button_titles(button_set);
  if (unattended()) {
    const int16_t answer = first_button_discards(k) ? int16_t(buttons.size()) : int16_t(1);
    log_alert_text(WStringToSystemString(wide).c_str());
    std::fprintf(stderr, "Alert: %s (answered with button %d)\n", text.c_str(), answer);
    return answer;
  }
  // Asked through the message boxes: Yes, No, Cancel answer 1, 2, 3 as
  // they do here; OK, Cancel answer 1 and 3 there, 1 and 2 here.
  switch (button_set) {
    case kButtonSetOk:
      ShowMessageBox(wide, kMessageBoxInfo);
      return 1;
    case kButtonSetOkCancel:
      return ShowMessageBox(wide, kMessageBoxOkCancel) == 1 ? int16_t(1) : int16_t(2);
    default:
      return ShowMessageBox(wide, kMessageBoxYesNoCancel);
  }
}

bool reopen_requested() {
  return document_windows_state().reopen_request;
}

void clear_reopen_request() {
  document_windows_state().reopen_request = false;
}

void refresh_document_title(canvas* document) {
  for (const OpenDocumentWindow& e : document_windows_state().documents)
    if (e.document == document) {
      const TVXStringUTF8 title = picture_window_title(document);
      if (title.UTF8CString() != nullptr) e.window->title = title.UTF8CString();
    }
}

}  // namespace bw::views
