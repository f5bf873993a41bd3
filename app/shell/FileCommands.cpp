#include "app/shell/FileCommands.h"

#include <sys/stat.h>
#include <cstdio>

#include "app/databinding/FeatureSwitches.h"
#include "app/databinding/FileTypes.h"
#include "app/document/model/CanvasBinding.h"
#include "app/document/model/DocumentChanged.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/seams/FileSeams.h"
#include "app/fileio/PlaceDialogWindow.h"
#include "app/formats/ReadReport.h"
#include "app/scripts/DocumentFileScripts.h"
#include "app/services/Alerts.h"
#include "app/services/InterfaceState.h"
#include "app/services/Status.h"
#include "app/services/StringTables.h"
#include "app/shell/NewDocumentRecords.h"
#include "app/sketchpad/SketchbookCommands.h"
#include "app/tools/PaintStroke.h"
#include "app/tools/ToolChoice.h"
#include "app/tools/ToolManager.h"
#include "foundation/TextEncoding.h"

namespace {

// A command whose service is not in this process says so and does nothing.
void report_missing(const char* command, const char* service) {
  std::fprintf(stderr, "brushwerk: %s: %s is not available in this build\n", command, service);
}

bool sdi() {
  return IsFeatureEnabled("SDIApplication");
}
bool sketchbook() {
  return IsFeatureEnabled("Sketchbook");
}

void welcome_when_empty() {
  if (sdi() && bw::views::open_document_count() == 0) bw::views::welcome_page_wanted();
}

bool has_file(const canvas* document) {
  return !document->folder.UTF8String().empty() && !document->file_name.UTF8String().empty();
}

void set_changed(canvas* document, bool changed) {
  MarkDocumentChanged(document, changed);
}

void add_recent(canvas* document) {
  bw::views::add_recent(get_picture_full_path(document).UTF8String(),
                        document->file_name.UTF8String(), get_window_bounds_text(document));
}

bool file_exists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

// The name's characters (UTF-8 code points).
size_t characters(const std::string& text) {
  size_t n = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

FileCommandState& file_command_state() {
  static FileCommandState state;
  return state;
}

void reset_file_commands_for_tests() {
  file_command_state() = FileCommandState{};
  bw::views::new_document_defaults() = NewDocumentSettings{};
}

// ---- New --------------------------------------------------------------------

bool do_file_new(int16_t quiet, bool ask) {
  NewDocumentSettings& defaults = bw::views::new_document_defaults();
  defaults.movie = false;
  std::string name;
  uint32_t paper = current_paper_colour();
  if (quiet > 0) {
    defaults =
        NewDocumentSettings{kScratchDocumentWidth, kScratchDocumentHeight, 72.0, 1, 1, 1, 1, false};
    paper = kWhitePaper;
    set_current_paper_colour(paper);
  } else {
    const bool proceed = !ask || bw::views::run_new_dialog(&defaults, &paper, &name);
    set_current_paper_colour(paper);
    if (!proceed) {
      welcome_when_empty();
      return false;
    }
  }
  // One document at a time: the others are closed first, asking to save.
  if (sdi() && !bw::views::close_all_documents()) return false;
  const Result<canvas*> document = bw::views::new_document_with_window(defaults, paper, 0, name);
  if (document.ok() && quiet == 0) record_new_document(document.value());
  if (!document.ok()) report_failure(document.status());
  welcome_when_empty();
  return document.ok();
}

// ---- Open -------------------------------------------------------------------

bool open_document_with_options(const std::string& path, bool ask, const char* bounds,
                                const char* name, int32_t /*reserved*/, bool record) {
  DocumentOpenOptions options;
  options.bytes[3] = true;
  std::string chosen;
  // A failure goes on to the caller; what the reader said of a file that
  // did open is told here, where the file's name is known.
  FailureScope said;
  canvas* document = bw::fileio::open_document_for_command(path, options, ask, name, &chosen);
  if (document == nullptr) {
    said.pass_on();
    return false;
  }
  // A document without a window cannot be worked on: it is released again
  // and the open counts as failed.
  if (!bw::views::open_document_window(document, bounds)) {
    if (get_current_picture() == document) set_current_picture(nullptr);
    release_picture(document);
    said.pass_on();
    return false;
  }
  const std::string full = get_picture_full_path(document).UTF8String();
  const std::string opened = full.empty() ? (chosen.empty() ? path : chosen) : full;
  // Told by the name the user gave (the command line's relative one); the
  // document itself keeps the whole path, which the record names.
  const std::string named = chosen.empty() ? path : chosen;
  for (const Status& s : said.take_all()) tell_opened_file(named.empty() ? opened : named, s);
  if (record) record_open(opened);
  return true;
}

void tell_opened_file(const std::string& path, const Status& said) {
  if (said.ok()) return;
  const size_t slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (is_damaged_file_status(said)) {
    ++file_command_state().documents_damaged;
    // The alert names the file and what of it was read.
    std::string what = name;
    if (!said.detail.empty()) what += " " + said.detail;
    show_status(Status::keyed("Error Messages", "Damaged File Opened", said.code, what));
  } else if (!said.key.empty() && said.detail.empty()) {
    // A note of the reader (16-bit samples reduced) names the file it is
    // about, as the command line's line does: several files may be opening.
    show_status(Status::keyed("Error Messages", "Note On Opened File", kVXErrGeneral,
                              name + ": " + status_text(said)));
  } else {
    show_status(said);
  }
  // Without a display the user reads it on stderr.
  if (is_chromeless_mode())
    std::fprintf(stderr, "%s\n", status_line("brushwerk", path, said).c_str());
}

void do_file_open() {
  file_command_state().movie_open = false;
  if (sketchbook()) {
    Quarn::Brushwerk::Scriblo::ChooseAndOpenBook();
  } else {
    open_document_with_options(std::string(), true, nullptr, nullptr, 0, true);
  }
  welcome_when_empty();
}

void do_open_recent(int16_t item, bool record) {
  FileCommandState& state = file_command_state();
  state.movie_open = false;
  const int16_t index = int16_t(item - bw::views::recent_first_item() - 1);
  bw::views::set_recent_being_opened(index);
  RecentDocumentEntry entry;
  if (sketchbook()) {
    if (bw::views::recent_entry(index, &entry))
      Quarn::Brushwerk::Scriblo::OpenSketchPad(UTF8ToWString(entry.path));
  } else if (!bw::views::recent_entry(index, &entry)) {
    report_missing("Open Recent", "the recent-documents list");
  } else {
    const size_t slash = entry.path.rfind('/');
    const std::string name = slash == std::string::npos ? entry.path : entry.path.substr(slash + 1);
    open_document_with_options(entry.path, true, entry.bounds.c_str(), name.c_str(), 0, record);
  }
  bw::views::set_recent_being_opened(-1);
}

void reopen_documents_at_start() {
  if (!bw::views::reopen_requested()) return;
  const int16_t first = bw::views::recent_first_item();
  // The count is read again after each open: opening may reorder the list.
  for (int16_t i = 0; i < bw::views::recent_count(); ++i) {
    RecentDocumentEntry entry;
    if (bw::views::recent_entry(i, &entry) && entry.reopen)
      do_open_recent(int16_t(i + first + 1), false);
  }
  bw::views::clear_reopen_request();
}

void do_file_place() {
  std::string path;
  if (!bw::fileio::choose_file_to_place(&path) || path.empty()) return;
  // The type only names the format family; every type is tried, the
  // opener refusing what it cannot read.
  uint32_t type = 0;
  Quarn::Brushwerk::DataBinding::file_type_from_extension(path, &type);
  canvas* placed = bw::fileio::open_placed_file(path);
  if (placed == nullptr) return;
  bw::views::place_picture(placed, path);
  release_picture(placed);
  update_document_menus();
}

// ---- Save -------------------------------------------------------------------

void do_file_save(bool add_recent_entry, bool verify, bool third) {
  if (sketchbook()) {
    Quarn::Brushwerk::Scriblo::SaveCurrentSketchPage(true);
    return;
  }
  save_document_command(add_recent_entry, verify, third);
}

void save_document_command(bool add_recent_entry, bool verify, bool third) {
  canvas* document = get_current_picture();
  if (document == nullptr) return;
  // A name is asked for when the document has none yet, and when a check
  // was asked for and the file has gone; never merely because no check was
  // asked for (Iterative Save saves under the name it has just chosen).
  const bool ask =
      !has_file(document) || (verify && !file_exists(get_picture_full_path(document).UTF8String()));
  if (!bw::fileio::save_document_for_command(document, ask, true, third)) {
    update_document_menus();
    return;
  }
  bw::views::refresh_document_title(document);
  set_changed(document, false);
  if (add_recent_entry) add_recent(document);
  update_document_menus();
}

void do_file_save_as() {
  canvas* document = get_current_picture();
  if (document == nullptr) return;
  if (!bw::fileio::save_document_for_command(document, true, false, true)) return;
  bw::views::refresh_document_title(document);
  set_changed(document, false);
  add_recent(document);
}

bool iterative_save_name(const std::string& file_name, IterativeSaveName* out) {
  const size_t dot = file_name.rfind('.');
  const bool has_extension = dot != std::string::npos && dot > 0;
  std::string base = has_extension ? file_name.substr(0, dot) : file_name;
  const std::string extension = has_extension ? file_name.substr(dot) : std::string();
  int32_t n = 0;
  bool numbered = false;
  const size_t len = base.size();
  if (characters(base) > 4 && base[len - 4] == '_' && is_digit(base[len - 3]) &&
      is_digit(base[len - 2]) && is_digit(base[len - 1])) {
    n = (base[len - 3] - '0') * 100 + (base[len - 2] - '0') * 10 + (base[len - 1] - '0');
    base.resize(len - 4);
    numbered = true;
  }
  if (characters(base) > 100 || n >= 999) return false;
  char digits[8];
  std::snprintf(digits, sizeof digits, "_%03d", int(n + 1));
  out->name = base + digits + extension;
  out->unnumbered_base = base;
  out->numbered = numbered;
  return true;
}

void do_iterative_save() {
  canvas* document = get_current_picture();
  if (document == nullptr || document->change_marker.changed == 0) return;
  if (!has_file(document)) {
    do_file_save_as();
    return;
  }
  const std::string old_name = document->file_name.UTF8String();
  IterativeSaveName next;
  if (!iterative_save_name(old_name, &next)) {
    do_file_save_as();
    return;
  }
  const std::string folder = get_picture_folder(document).UTF8String();
  set_picture_name(document, TVXStringUTF8(next.name.c_str()));
  if (file_exists(folder + next.name)) {
    std::string texts[4] = {localized_system_string(400, 228), shorten_name_middle(next.name, 25),
                            "", ""};
    set_alert_param_texts(texts);
    if (run_caution_alert(kStopAlert146) == 2) {
      do_file_save_as();
      if (document->change_marker.changed != 0)
        set_picture_name(document, TVXStringUTF8(old_name.c_str()));
      return;
    }
  }
  if (!next.numbered) {
    do_file_save(true, false, true);
    add_recent(document);
  } else {
    bw::views::remove_recent(folder + next.unnumbered_base);
    do_file_save(true, false, true);
  }
}

// ---- Revert -----------------------------------------------------------------

void do_file_revert(bool skip_confirmation) {
  canvas* document = get_current_picture();
  if (document == nullptr) return;
  if (!skip_confirmation && bw::views::ask_by_key("Message Boxes|Revert To Saved", 3) == 3) return;
  // The current tool lets go of the old document's pending work first; the
  // magic wand's buffers belong to it.
  namespace tools = Quarn::Brushwerk::Tools;
  if (tools::CTool* tool = tools::get_current_tool_object()) {
    if (tool->tool_id == tools::kMagicWandTool) tools::reset_magic_wand();
    tool->CommitPending();
  }
  tools::finish_stroke_on(document);
  tools::clear_stroke_target();
  std::string path = get_picture_full_path(document).UTF8String();
  if (document->file_name.UTF8String().empty())
    path = get_picture_folder(document).UTF8String() + document->source_name.UTF8String();
  const bool movie_before = file_command_state().movie_open;
  file_command_state().movie_open = false;
  // Read into a new document first: when the read fails the document keeps
  // its layers (the opener has reported the failure).
  DocumentOpenOptions options;
  options.bytes[0] = true;  // revert: the document itself is not "already open"
  options.bytes[2] = true;
  canvas* fresh = bw::fileio::open_document_for_command(path, options, false, nullptr, nullptr);
  if (fresh == nullptr) {
    file_command_state().movie_open = movie_before;
    return;
  }
  bw::views::replace_document(document, fresh);
  record_revert();
  update_document_menus();
}
