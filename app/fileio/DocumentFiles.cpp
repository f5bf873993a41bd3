#include "app/fileio/DocumentFiles.h"

#include <sys/stat.h>
#include <cerrno>
#include <cstdio>

#include "app/databinding/FeatureSwitches.h"
#include "app/document/model/CanvasBinding.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/DocumentChanged.h"
#include "app/document/model/Floater.h"
#include "app/document/model/FloaterWalk.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/seams/FileSeams.h"
#include "app/document/selection/CurveFitting.h"
#include "app/document/selection/PathConversion.h"
#include "app/document/selection/SelectionState.h"
#include "app/fileio/DocumentFileDataSources.h"
#include "app/fileio/DocumentFileDialogs.h"
#include "app/fileio/DocumentFileHelpers.h"
#include "app/fileio/DocumentSaveFormat.h"
#include "app/fileio/DocumentWindows.h"
#include "app/fileio/FileDialogLocations.h"
#include "app/fileio/FileDialogRequests.h"
#include "app/fileio/ImageMaps.h"
#include "app/fileio/MovieSaveSeams.h"
#include "app/fileio/NativeDocument.h"
#include "app/fileio/OpenImage.h"
#include "app/fileio/SaveTransaction.h"
#include "app/fileio/SavedDialogFolders.h"
#include "app/formats/framestack/FrameStackFiles.h"
#include "app/formats/gif/GifFiles.h"
#include "app/formats/jpeg/JpegFiles.h"
#include "app/formats/psd/PsdReader.h"
#include "app/formats/registry/FormatRegistry.h"
#include "app/scripts/DocumentFileScripts.h"
#include "app/services/Alerts.h"
#include "app/services/Status.h"
#include "app/services/StringTables.h"
#include "platform/os/save_file.h"
#include "platform/toolbox/file_dialog.h"

namespace bw::fileio {

namespace {

// The button of the question before a file is replaced that replaces it.
constexpr int16_t kReplaceExistingFile = 1;

// The folder of a path ("." for a bare name) and its last component.
void split_path(const std::string& path, std::string* folder, std::string* name) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) {
    *folder = ".";
    *name = path;
  } else {
    *folder = slash == 0 ? "/" : path.substr(0, slash);
    *name = path.substr(slash + 1);
  }
}

// Two folders are the same when they are the same node of the same volume,
// whatever their spelling: on a file system that tells "Art" from "art"
// these are two folders.
bool same_folder(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

canvas* find_open_document(const std::string& folder, const std::string& name) {
  const int32_t n = bw::views::open_document_count();
  for (int32_t i = 0; i < n; ++i) {
    canvas* document = bw::views::document_at(i);
    if (document == nullptr || document->file_name.UTF8String() != name) continue;
    std::string open_folder = document->folder.UTF8String();
    if (open_folder.empty()) continue;
    if (same_folder(open_folder, folder)) return document;
  }
  return nullptr;
}

// A two-button warning by its key; true when the first button answered.
bool warning_accepted(const char* key) {
  return bw::views::ask_by_key(key, 2) == 1;
}

int32_t visible_layer_count(canvas* document) {
  int32_t n = 0;
  for_each_leaf_layer(document, [&n](cruiser* f) {
    if (!floater_hidden(f)) ++n;
  });
  return n;
}

// The warnings about what the format cannot hold (a code without a
// registered format keeps nothing); false when one was declined.
bool save_warnings_accepted(canvas* document, int16_t format, int16_t alpha_option) {
  const ImageFormat* keeps = image_format_for_code(format);
  if (!(keeps != nullptr && keeps->keeps_layers) && !list_is_empty(&document->children)) {
    bool flatten = true;
    bool several_layers = false;
    if (keeps != nullptr && keeps->keeps_transparency) {
      flatten = alpha_option == 0;
      several_layers = visible_layer_count(document) >= 2;
    }
    // The default auto-painting behaviour asks for the flatten warning.
    if (flatten) {
      if (!warning_accepted("Str#|1_336")) return false;
    } else if (several_layers) {
      if (!warning_accepted("Str#|400_245")) return false;
    }
  }
  if (!(keeps != nullptr && keeps->keeps_mosaics) &&
      (!list_is_empty(&document->mosaic_lists[0]) || !list_is_empty(&document->mosaic_lists[1]))) {
    if (!warning_accepted("Str#|1_542")) return false;
  }
  return true;
}

// A format that keeps a selection only as a selected path asks before a
// document with another selection is saved; false when the user declined.
bool selection_caution_accepted(canvas* document, const ImageFormat& format) {
  if (!format.keeps_selection_as_path_only) return true;
  if ((document->selection_active == 0 && document->has_marquee == 0) ||
      has_selected_frisket(document))
    return true;
  return run_caution_alert(kCautionSelectionNotSaved) != 2;
}

}  // namespace

DocumentFilesState& document_files_state() {
  static DocumentFilesState state;
  return state;
}

void reset_document_files_for_tests() {
  document_files_state() = DocumentFilesState{};
}

DocumentFileState& document_file_state(const canvas* document) {
  return document_files_state().documents[document];
}

void forget_document_file_state(const canvas* document) {
  document_files_state().documents.erase(document);
}

// ---- Opening ---------------------------------------------------------------

void discard_opened_picture(canvas* picture) {
  if (picture != nullptr) release_picture(picture);
}

bool choose_file_to_place(std::string* path) {
  if (path == nullptr) return false;
  path->clear();
  OpenDocumentOptions options;
  options.choose_only = true;
  OpenOutcome outcome = OpenOutcome::kNothing;
  DoOpenDocument(path, options, nullptr, &outcome);
  return outcome == OpenOutcome::kChosen;
}

namespace {

// Alert 262: the first and last files chosen are no numbered sequence.
constexpr int16_t kAlertNotNumberedSequence = 262;

// The open dialog's "Open Numbered Files" button and what it remembers:
// switched on, the file selected then, or else the next file selected, is
// the first of the sequence; switched off, it is forgotten.
struct NumberedSequenceChoice {
  bool on = false;
  bool take_next = false;
  std::string selected;
  std::string first;

  void offer(OpenDialogSetup* setup) {
    setup->buttons = {
        WStringToUTF8(GetStringTables().Lookup(L"SaveOpen Dialog", L"Open Numbered Files"))};
    setup->button_hit = [this](size_t) {
      on = !on;
      first = on ? selected : std::string();
      take_next = on && first.empty();
      return false;
    };
    // The button shows whether the sequence is being chosen.
    setup->button_on = [this](size_t) { return on; };
    setup->selection_changed = [this](const std::string& path) {
      struct stat st {};
      const bool file = !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
      selected = file ? path : std::string();
      if (on && take_next && file) {
        first = path;
        take_next = false;
      }
    };
  }
};

// The vector paths a native or "psd" file brought: the reader applied the
// remembered answer when told to reuse it, else they came back as the
// document's outlines and the question is asked here, where the user is
// talked to. False when the answer cancels the open. A conversion short of
// memory is told once (alert 11) and the open goes on.
bool settle_read_paths(canvas* picture, int16_t format, const OpenDocumentOptions& options) {
  if (options.ask_about_paths && !options.reuse_answer &&
      (format == kSaveNative || format == kSavePhotoshop) && !list_is_empty(&picture->friskets)) {
    const int16_t answer = ask_convert_paths_to_shapes();
    (format == kSaveNative ? native_document_state().paths_answer : psd_paths_answer()) = answer;
    set_paths_answer(answer);
    if (!apply_paths_answer(picture, answer)) return false;
  }
  if (curve_fit_ran_out_of_memory()) {
    clear_curve_fit_out_of_memory();
    report_failure(Status::alert(kAlertOutOfMemory, kVXErrNoMemory));
  }
  return true;
}

}  // namespace

canvas* DoOpenDocument(std::string* path, const OpenDocumentOptions& options, std::string* name_out,
                       OpenOutcome* outcome) {
  OpenOutcome ignored;
  if (outcome == nullptr) outcome = &ignored;
  *outcome = OpenOutcome::kNothing;
  if (path == nullptr) return nullptr;
  if (path->empty()) {
    OpenDialogSetup setup;
    setup.title = GetIndString(1, 8);
    OpenDialogClientData client;
    for (uint32_t type : open_file_types(options.image_hose, !options.choose_only))
      client.AddType(type);
    client.CloseTypes();
    setup.types = client.Types();
    setup.file_type = kAllFileTypes;
    setup.several = true;
    SavedSFState* saved = get_saved_sf_state();
    // The Open dialog's remembered folder, else the older saved slot.
    IFileDialogLocations& location = FileOpenLocation();
    setup.folder = WStringToUTF8(location.GetPath());
    if (setup.folder.empty()) setup.folder = dialog_location_path(saved->slots[0]);
    setup.location_key = location.GetKey();
    NumberedSequenceChoice numbered;
    const bool offer_numbered = options.numbered_sequences && !options.choose_only &&
                                !options.image_hose && feature_switch_on("ft_Movies") &&
                                movie_save_services().open_numbered_files != nullptr;
    if (offer_numbered) numbered.offer(&setup);
    std::vector<std::string> chosen;
    const bw::platform::FileDialogOutcome answer = run_open_dialog(setup, &chosen);
    if (answer == bw::platform::FileDialogOutcome::kUnavailable)
      report_failure(Status::from_code(kVXErrNotSupported, "no open dialog can be shown"));
    if (answer != bw::platform::FileDialogOutcome::kChosen || chosen.empty()) return nullptr;
    *path = chosen.front();
    std::string chosen_folder, chosen_name;
    split_path(*path, &chosen_folder, &chosen_name);
    const DialogLocation folder = dialog_location_of(chosen_folder);
    if (!folder.empty()) saved->slots[0] = folder;
    location.SetPath(UTF8ToWString(folder_of_path(*path)));
    if (options.choose_only) {
      if (name_out != nullptr) *name_out = chosen_name;
      *outcome = OpenOutcome::kChosen;
      return nullptr;
    }
    if (name_out != nullptr) name_out->clear();
    if (offer_numbered && numbered.on && !numbered.first.empty()) {
      std::string first_folder, first_name;
      split_path(numbered.first, &first_folder, &first_name);
      // A sequence lies in one folder: names from two folders are none.
      const Status built =
          first_folder == chosen_folder
              ? movie_save_services().open_numbered_files(first_name, chosen_name, chosen_folder)
              : Status::alert(kAlertNotNumberedSequence, kVXErrParameter, chosen_name);
      if (!built.ok() && !built.cancelled()) report_failure(built);
      if (built.ok()) *outcome = OpenOutcome::kMovieBuilt;
      return nullptr;
    }
    // Every further file chosen opens at once, in a window of its own.
    for (size_t i = 1; i < chosen.size(); ++i) bw::views::open_file_in_window(chosen[i]);
  }
  // (Choose-only asks for a file and stops there; a given path is opened.)
  std::string folder, name;
  split_path(*path, &folder, &name);
  if (name_out != nullptr && !name_out->empty()) name = *name_out;
  if (!options.revert && !options.image_hose) {
    if (canvas* open = find_open_document(folder, name)) {
      if (get_current_picture() != open) bw::views::make_current(open);
      *outcome = OpenOutcome::kAlreadyOpen;
      return nullptr;
    }
  }
  OpenImageOptions read;
  read.revert = options.revert;
  read.read_records = true;
  read.strip_selection = options.reader_option_1;
  read.cm_option_1 = options.choose_only;
  read.cm_option_2 = options.reader_option_2;
  read.report_open_failure = options.reader_option_2;
  read.interactive = options.ask_about_paths;
  read.reuse_answer = options.reuse_answer;
  // What a save of this file left beside it when it was killed goes now.
  bw::platform::RemoveSaveLeftovers(*path);
  canvas* picture = nullptr;
  int16_t format = 0;
  // The fitter's mark then tells of this open's conversion alone.
  clear_curve_fit_out_of_memory();
  if (!open_image_file(*path, read, &picture, &format)) {
    discard_opened_picture(picture);
    return nullptr;
  }
  if (picture == nullptr) {
    report_failure(Status::alert(kAlertUnknownFormat, kVXErrNotSupported));
    return nullptr;
  }
  if (!settle_read_paths(picture, format, options)) {
    discard_opened_picture(picture);
    return nullptr;
  }
  // A file of another format keeps the current paper colour (a movie its
  // own, white).
  if (format != kSaveNative && picture->frame_stack == nullptr)
    picture->paper_colour = current_paper_colour();
  DocumentFileState& state = document_file_state(picture);
  state.has_file = true;
  state.save_format = format > 0 ? format : int16_t(kSaveNative);
  show_document_save_format(picture, state.save_format);
  if (options.add_to_recent && !options.image_hose)
    bw::views::add_recent(get_picture_full_path(picture).UTF8String(),
                          picture->file_name.UTF8String(), get_window_bounds_text(picture));
  // One document at a time: the others are closed first.
  if (feature_switch_on("SDIApplication")) {
    for (int32_t i = 0; i < bw::views::open_document_count();) {
      canvas* other = bw::views::document_at(i);
      if (other == nullptr || other == picture) {
        ++i;
        continue;
      }
      if (!bw::views::close_document(other, true)) {
        forget_document_file_state(picture);
        discard_opened_picture(picture);
        bw::views::make_current(other);
        return nullptr;
      }
      i = 0;
    }
  }
  *outcome = OpenOutcome::kOpened;
  ++document_files_state().documents_opened;
  return picture;
}

// ---- Saving ----------------------------------------------------------------

std::string backup_file_name(const std::string& file_name) {
  std::string suffix = GetIndString(4000, 2);
  if (suffix.empty()) suffix = " Backup";
  const size_t dot = file_name.rfind('.');
  if (dot == std::string::npos || dot == 0) return file_name + suffix;
  return file_name.substr(0, dot) + suffix + file_name.substr(dot);
}

std::string numbered_backup_file_name(const std::string& file_name, int n) {
  std::string suffix = GetIndString(4000, 2);
  if (suffix.empty()) suffix = " Backup";
  char digits[16];
  std::snprintf(digits, sizeof digits, "_%03d", n);
  const size_t dot = file_name.rfind('.');
  if (dot == std::string::npos || dot == 0) return file_name + suffix + digits;
  return file_name.substr(0, dot) + suffix + digits + file_name.substr(dot);
}

int16_t save_document_file_to(canvas* document, const std::string& path, int16_t format,
                              int16_t alpha_option, bool warn, bool keep_backup, bool confirm) {
  if (document == nullptr) return kSaveFailed;
  document_saving(document);
  // A movie's own file holds its frames: saving it writes the current
  // frame back, where any other writer would put one picture over them.
  if (document->frame_stack != nullptr && !path.empty() &&
      bw::platform::SameFile(path, frame_stack_path(document->frame_stack))) {
    const Status committed = commit_frame_stack_frame(document->frame_stack);
    if (!committed.ok()) report_failure(committed);
    return committed.ok() ? kSaveOk : kSaveFailed;
  }
  if (warn && confirm && !save_warnings_accepted(document, format, alpha_option))
    return kSaveDeclined;
  if (path.empty()) return kSaveFailed;
  const ImageFormat* writer = image_format_for_code(format);
  if (writer == nullptr || writer->save == nullptr) {
    std::fprintf(stderr, "brushwerk: %s files cannot be written in this build\n",
                 extension_for_save_format(format));
    return kSaveFailed;
  }
  if (!selection_caution_accepted(document, *writer)) return kSaveOptionsCancelled;
  DocumentSaveRequest request;
  request.path = path;
  request.format = format;
  request.options.with_alpha = alpha_option != 0;
  request.options.with_extras = warn;
  request.keep_backup = keep_backup;
  SaveFailure failed = SaveFailure::kNone;
  const Status saved = save_document_to(*document, request, &failed);
  if (!saved.ok()) {
    // A save the user stopped at its progress is no failure to report.
    if (saved.code == kVXErrUserCancelled) return kSaveOptionsCancelled;
    report_failure(saved);
    return failed == SaveFailure::kWriter ? int16_t{1} : kSaveFailed;
  }
  // The document takes the name only now that the file is in place.
  set_picture_path(document, path);
  // The maps name the image, so they follow it once it has its final name;
  // the picture is saved whether or not a map could be written.
  const auto write_maps = [document](const auto& o) {
    const Status maps =
        write_chosen_image_maps(document, o.ncsa_map, o.cern_map, o.client_side_map);
    if (!maps.ok()) report_failure(maps);
  };
  if (format == kSaveJpeg) write_maps(jpeg_save_options());
  if (format == kSaveGif) write_maps(gif_save_options());
  document_file_state(document).new_document = false;
  ++document_files_state().documents_saved;
  return kSaveOk;
}

int16_t save_document_file(canvas* document, int16_t alpha_option, bool warn, bool keep_backup,
                           bool confirm) {
  if (document == nullptr) return kSaveFailed;
  const std::string path = document->file_name.Length() == 0
                               ? std::string()
                               : get_picture_full_path(document).UTF8String();
  return save_document_file_to(document, path, document_file_state(document).save_format,
                               alpha_option, warn, keep_backup, confirm);
}

bool save_document_as_picture(canvas* document) {
  if (document == nullptr) return false;
  DocumentFileState& state = document_file_state(document);
  load_extension_options();
  // A cancel puts the extension options back.
  const SaveDialogOptions options_before = save_dialog_options();
  bool first = true;
  for (;;) {
    // What a cancel puts back: the state at the start of this pass.
    const DocumentFileState captured = state;
    const std::string captured_name = document->file_name.UTF8String();
    const std::string captured_folder = document->folder.UTF8String();
    const uint8_t captured_changed = document->change_marker.changed;
    // A new document is first offered in the format new documents were
    // last saved in.
    if (state.new_document && default_format_override() != 0 &&
        file_type_for_save_format(default_format_override()) != 0)
      state.save_format = default_format_override();
    std::string path;
    int16_t format = state.save_format;
    const bool chosen = run_save_dialog(document, first, &path, &format);
    first = false;
    int16_t result = kSaveOptionsCancelled;
    if (chosen) {
      state.save_format = format;
      show_document_save_format(document, format);
      store_extension_options();
      if (state.new_document) set_default_format_override(format);
      state.uncompressed = save_dialog_options().uncompressed;
      const int16_t alpha = save_dialog_options().alpha ? 1 : 0;
      // Only Save As asks the format's options: a plain save and a played
      // one write with the options as they stand.
      const ImageFormat* writer = image_format_for_code(format);
      if (writer != nullptr && writer->ask_save_options != nullptr &&
          writer->ask_save_options(*document) == kSaveOptionsDialogCancelled)
        result = kSaveOptionsCancelled;
      else
        result = save_document_file_to(document, path, format, alpha, true,
                                       document_files_state().keep_backup, true);
      if (result == kSaveOk) {
        const int16_t flags = int16_t((alpha != 0 ? 1 : 0) | (state.uncompressed ? 2 : 0));
        record_save_as(get_picture_full_path(document).UTF8String(), format, flags);
        state.has_file = true;
        return true;
      }
      // The next pass's dialog starts from the name chosen in this one (a
      // cancel then keeps it); any failure but a cancel shows it again.
      set_picture_path(document, path);
      if (result != kSaveOptionsCancelled) continue;
    }
    state = captured;
    save_dialog_options().append_extension = options_before.append_extension;
    save_dialog_options().lower_case = options_before.lower_case;
    store_extension_options();
    set_picture_folder(document, captured_folder);
    set_picture_name(document, TVXStringUTF8(captured_name.c_str()));
    document->change_marker.changed = captured_changed;
    return false;
  }
}

bool save_document_as(canvas* document) {
  if (document == nullptr) return false;
  if (document->frame_stack != nullptr && movie_save_services().save_movie_as != nullptr)
    return movie_save_services().save_movie_as(document);
  return save_document_as_picture(document);
}

namespace {

// After a failed save under a name already given: Save As, where a dialog
// can ask for another name. A run without one ends with the failure the
// save reported, not with a dialog that cannot be shown.
bool save_as_after_failure(canvas* document) {
  if (!bw::platform::FileDialogCanAnswer()) return false;
  return save_document_as(document);
}

}  // namespace

bool save_document(canvas* document, bool force_dialog, int16_t alpha_option, bool confirm) {
  if (document == nullptr) return false;
  DocumentFileState& state = document_file_state(document);
  if (force_dialog || !state.has_file) return save_document_as(document);
  if (save_document_file(document, alpha_option, true, document_files_state().keep_backup,
                         confirm) != kSaveOk)
    return save_as_after_failure(document);
  record_save();
  state.has_file = true;
  return true;
}

bool save_document_to_path(canvas* document, const std::string& path, int16_t format,
                           int16_t flags) {
  if (document == nullptr || path.empty()) return false;
  if (file_type_for_save_format(format) == 0) {
    std::fprintf(stderr, "brushwerk: save format %d is not one this program knows\n", format);
    return false;
  }
  // A file of that name is replaced only when the user says so; a run that
  // cannot ask answers with the button that keeps the file (Alerts.cpp).
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    std::string folder, name;
    split_path(path, &folder, &name);
    std::string texts[4] = {localized_system_string(400, 228), shorten_name_middle(name, 25), "",
                            ""};
    set_alert_param_texts(texts);
    if (run_caution_alert(kStopAlert146) != kReplaceExistingFile) {
      // Kept rather than replaced: the caller says why the save was not made.
      report_failure(
          Status::from_code(kVXErrGeneral, path + " exists already and is kept, not replaced"));
      return false;
    }
  }
  DocumentFileState& state = document_file_state(document);
  const DocumentFileState old_state = state;
  state.save_format = format;
  show_document_save_format(document, format);
  state.uncompressed = (flags & 2) != 0;
  if (save_document_file_to(document, path, format, int16_t(flags & 1), true,
                            document_files_state().keep_backup, false) == kSaveOk) {
    record_save();
    state.has_file = true;
  } else if (!save_as_after_failure(document)) {
    // A failed save leaves the document as it was.
    document_file_state(document) = old_state;
    show_document_save_format(document, old_state.save_format);
    return false;
  }
  MarkDocumentChanged(document, false);
  // The window shows the name the file has now, as after Save As.
  bw::views::refresh_document_title(document);
  return true;
}

canvas* open_placed_file(const std::string& path) {
  DocumentOpenOptions options;
  options.bytes[2] = true;
  options.bytes[5] = true;
  options.bytes[6] = true;
  options.bytes[7] = true;
  return path.empty() ? nullptr : open_document_for_command(path, options, false, nullptr, nullptr);
}

canvas* open_document_for_command(const std::string& path, const DocumentOpenOptions& o, bool ask,
                                  const char* name, std::string* chosen_path) {
  if (path.empty() && !ask) return nullptr;
  OpenDocumentOptions options;
  options.revert = o.bytes[0];
  options.image_hose = o.bytes[1];
  options.choose_only = o.bytes[2];
  options.ask_about_paths = o.bytes[3];
  options.reuse_answer = o.bytes[4];
  options.reader_option_1 = o.bytes[5];
  options.reader_option_2 = o.bytes[6];
  options.add_to_recent = o.bytes[7];
  options.numbered_sequences = ask && path.empty();
  std::string chosen = path;
  std::string name_text = name != nullptr ? name : "";
  OpenOutcome outcome = OpenOutcome::kNothing;
  canvas* document = DoOpenDocument(&chosen, options, &name_text, &outcome);
  if (chosen_path != nullptr) *chosen_path = chosen;
  // A recent entry whose file could not be opened leaves the list.
  if (document == nullptr && outcome == OpenOutcome::kNothing && !path.empty())
    bw::views::remove_recent_being_opened();
  return document;
}

bool save_document_for_command(canvas* document, bool ask, bool alpha, bool confirm) {
  return save_document(document, ask, alpha ? 1 : 0, confirm);
}

}  // namespace bw::fileio
