#include "app/movies/MovieEditing.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/DocumentChanged.h"
#include "app/document/model/FrameStack.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/fileio/DocumentWindows.h"
#include "app/fileio/FileDialogLocations.h"
#include "app/fileio/FileDialogRequests.h"
#include "app/formats/FormatAlerts.h"
#include "app/formats/framestack/FrameStackFiles.h"
#include "app/materials/FloaterRecords.h"
#include "app/materials/PatternCommands.h"
#include "app/menus/CommandConditions.h"
#include "app/movies/FramePlayback.h"
#include "app/movies/FrameWindow.h"
#include "app/movies/MovieFrameOperations.h"
#include "app/services/Alerts.h"
#include "app/services/NumberedDialogs.h"
#include "app/services/Status.h"
#include "app/services/StringTables.h"
#include "foundation/TextEncoding.h"
#include "foundation/VXToolbox.h"
#include "platform/os/save_file.h"
#include "platform/toolbox/modal_dialog.h"
#include "rip/PicDB.h"

namespace movies {
namespace movie_editing_detail {

namespace pf = bw::platform;

constexpr int32_t kCodeAddFrames = 1;
constexpr int32_t kCodeDeleteFrames = 2;
constexpr int32_t kCodeEraseFrames = 3;
constexpr int32_t kCodeGoToFrame = 4;
constexpr int32_t kCodeClearNewFrames = 6;
constexpr int32_t kCodeInsertMovie = 7;
constexpr int32_t kCodeApplyScript = 9;
constexpr int32_t kCodeApplyStroke = 10;
constexpr int32_t kCodeSetGrainPosition = 11;
constexpr int32_t kCodeSetMovieCloneSource = 12;
// Two codes of the menu's table that do nothing.
constexpr int32_t kCodeNothing5 = 5, kCodeNothing8 = 8;

constexpr int32_t kModeBefore = 0, kModeAfter = 1, kModeStart = 2, kModeEnd = 3;

struct EditingState {
  int32_t add_count = 1;
  int32_t add_mode = kModeEnd;
  int32_t add_frame = 0;
  int32_t insert_mode = kModeEnd;
  int32_t insert_frame = 0;
};

EditingState& editing_state() {
  static EditingState s;
  return s;
}

// A whole number typed in a field, or nothing.
bool field_number(const pf::ModalDialog& dialog, int16_t item, int32_t* out) {
  const pf::DialogItem* field = dialog.Find(item);
  if (field == nullptr || field->text.empty()) return false;
  char* end = nullptr;
  const long n = std::strtol(field->text.c_str(), &end, 10);
  if (*end != '\0' || n < -1000000 || n > 1000000) return false;
  *out = int32_t(n);
  return true;
}

void set_field(pf::ModalDialog& dialog, int16_t item, const std::string& text) {
  if (pf::DialogItem* field = dialog.Find(item)) field->text = text;
}

// Radios 4-7 stay one of a group; modes 0 and 1 name a frame, 2 and 3 none.
void add_frames_hit(void* data, pf::ModalDialog& dialog, int16_t item) {
  if (item < 4 || item > 7) return;
  set_radio_group(dialog, 4, 7, item);
  const auto* frame = static_cast<const int32_t*>(data);
  set_field(dialog, 8, item <= 5 ? std::to_string(*frame + 1) : std::string());
}

FrameStack* current_movie() {
  return current_frame_stack();
}

bool move_frame(FrameStack* fs, int32_t from, int32_t to) {
  return frame_stack_read_stored_frame(fs, from) && frame_stack_write_stored_frame(fs, to);
}

void report_write_failure() {
  show_alert(kAlertWriteFailed);
}

}  // namespace movie_editing_detail

using movie_editing_detail::editing_state;

int32_t frame_position(int32_t mode, int32_t frame, int32_t count) {
  namespace d = movie_editing_detail;
  if (mode == d::kModeBefore) return frame;
  if (mode == d::kModeAfter) return frame + 1;
  if (mode == d::kModeStart) return 0;
  return count;
}

bool add_frames_dialog(int32_t* count, int32_t* mode, int32_t* frame) {
  namespace d = movie_editing_detail;
  namespace pf = bw::platform;
  FrameStack* fs = d::current_movie();
  if (fs == nullptr) return false;
  pf::ModalDialog dialog;
  if (!load_numbered_dialog(kAddFramesDialog, &dialog)) {
    show_alert(kAlertDialogNotLoaded);
    return false;
  }
  d::set_field(dialog, 3, std::to_string(*count));
  set_radio_group(dialog, 4, 7, int16_t(4 + std::clamp(*mode, 0, 3)));
  d::set_field(dialog, 8, *mode <= d::kModeAfter ? std::to_string(*frame + 1) : std::string());
  if (pf::DialogItem* field = dialog.Find(3)) field->select_text = true;
  dialog.focus = 3;
  int32_t shown_frame = std::clamp(*frame, 0, std::max(fs->header.frame_count - 1, 0));
  dialog.item_hit = &d::add_frames_hit;
  dialog.item_hit_data = &shown_frame;
  for (;;) {
    const pf::ModalDialogResult result = pf::RunModalDialog(dialog);
    if (result == pf::ModalDialogResult::kUnavailable) {
      show_alert(kAlertDialogNotLoaded);
      return false;
    }
    if (result != pf::ModalDialogResult::kConfirmed) return false;
    const int32_t chosen_mode = radio_group_choice(dialog, 4, 7, 7) - 4;
    int32_t n = 0, f = 0;
    const bool count_ok = d::field_number(dialog, 3, &n) && n >= 1 && n <= kMostAddedFrames;
    const bool frame_ok = chosen_mode > d::kModeAfter ||
                          (d::field_number(dialog, 8, &f) && f >= 1 && f <= fs->header.frame_count);
    if (count_ok && frame_ok) {
      *count = n;
      *mode = chosen_mode;
      if (chosen_mode <= d::kModeAfter) *frame = f - 1;
      return true;
    }
    Beep(1);
    dialog.positioned = true;
  }
}

void add_frames(int32_t n, int32_t position) {
  namespace d = movie_editing_detail;
  FrameStack* fs = d::current_movie();
  if (fs == nullptr || n < 1 || position < 0 || position > fs->header.frame_count) return;
  const int32_t before = fs->header.frame_count;
  if (!frame_stack_resize_file(fs, frame_stack_file_length(fs, before + n))) {
    frame_stack_resize_file(fs, frame_stack_file_length(fs, before));
    d::report_write_failure();
    return;
  }
  if (fs->current_frame >= position) {
    if (const Status s = commit_frame_stack_frame(fs); !s.ok()) {
      report_failure(s);
      return;
    }
  }
  const int32_t count = fs->header.frame_count;
  for (int32_t f = count - 1; f >= position; --f)
    if (!d::move_frame(fs, f, f + n)) {
      d::report_write_failure();
      return;
    }
  frame_stack_fill_empty_frame(fs);
  for (int32_t f = position; f < position + n; ++f)
    if (!frame_stack_write_stored_frame(fs, f)) {
      d::report_write_failure();
      return;
    }
  fs->header.frame_count = count + n;
  if (!frame_stack_write_header(fs)) {
    d::report_write_failure();
    return;
  }
  if (const Status s = frame_stack_switch_frame(fs, fs->current_frame, false); !s.ok())
    report_failure(s);
  update_frame_labels();
}

bool frame_range_dialog(int16_t dialog_id, int32_t* first, int32_t* last) {
  namespace d = movie_editing_detail;
  namespace pf = bw::platform;
  FrameStack* fs = d::current_movie();
  if (fs == nullptr) return false;
  pf::ModalDialog dialog;
  if (!load_numbered_dialog(dialog_id, &dialog)) {
    show_alert(kAlertDialogNotLoaded);
    return false;
  }
  const std::string current = std::to_string(fs->current_frame + 1);
  d::set_field(dialog, 3, current);
  d::set_field(dialog, 4, current);
  if (pf::DialogItem* field = dialog.Find(3)) field->select_text = true;
  dialog.focus = 3;
  for (;;) {
    const pf::ModalDialogResult result = pf::RunModalDialog(dialog);
    if (result == pf::ModalDialogResult::kUnavailable) {
      show_alert(kAlertDialogNotLoaded);
      return false;
    }
    if (result != pf::ModalDialogResult::kConfirmed) return false;
    int32_t a = 0, b = 0;
    if (d::field_number(dialog, 3, &a) && d::field_number(dialog, 4, &b) && a >= 1 && a <= b &&
        b <= fs->header.frame_count) {
      *first = a - 1;
      *last = b - 1;
      return true;
    }
    Beep(1);
    dialog.positioned = true;
  }
}

void delete_frames(int32_t first, int32_t n) {
  namespace d = movie_editing_detail;
  FrameStack* fs = d::current_movie();
  if (fs == nullptr) return;
  const int32_t last = first + n - 1;
  if (n < 1 || first < 0 || last >= fs->header.frame_count || n >= fs->header.frame_count) {
    show_alert(kAlertBadFrameRange);
    return;
  }
  const int32_t current = fs->current_frame;
  const Status ready = current >= first && current <= last ? frame_stack_switch_frame(fs, 0, false)
                                                           : commit_frame_stack_frame(fs);
  if (!ready.ok()) {
    report_failure(ready);
    return;
  }
  const int32_t count = fs->header.frame_count;
  for (int32_t f = last + 1; f < count; ++f)
    if (!d::move_frame(fs, f, f - n)) {
      d::report_write_failure();
      return;
    }
  const int32_t remaining = count - n;
  int32_t now = current;
  if (current > last)
    now = current - n;
  else if (current >= first)
    now = first < remaining ? first : remaining - 1;
  fs->header.frame_count = remaining;
  // The document shows a frame as stored: the switch writes nothing.
  fs->current_frame = std::min(fs->current_frame, remaining - 1);
  if (!frame_stack_write_header(fs) ||
      !frame_stack_resize_file(fs, frame_stack_file_length(fs, remaining))) {
    d::report_write_failure();
    return;
  }
  if (const Status s = frame_stack_switch_frame(fs, now, false); !s.ok()) report_failure(s);
  couple_clone_source_after(fs->current_frame, false);
  update_frame_labels();
}

void erase_frames(int32_t first, int32_t n) {
  namespace d = movie_editing_detail;
  FrameStack* fs = d::current_movie();
  if (fs == nullptr) return;
  if (n < 1 || first < 0 || first + n > fs->header.frame_count) {
    show_alert(kAlertBadFrameRange);
    return;
  }
  frame_stack_fill_empty_frame(fs);
  for (int32_t f = first; f < first + n; ++f)
    if (!frame_stack_write_stored_frame(fs, f)) {
      d::report_write_failure();
      return;
    }
  // Painting on the current frame that was not committed goes with it.
  if (fs->document != nullptr && fs->current_frame < fs->header.frame_count)
    frame_stack_read_frame(fs, fs->current_frame, fs->document);
  update_frame_labels();
  if (const Status s = frame_stack_switch_frame(fs, fs->current_frame, false); !s.ok())
    report_failure(s);
  update_frame_labels();
}

NozzleGrid nozzle_grid_for(int32_t frames) {
  int32_t a = std::max(frames, 1), b = 1;
  for (;;) {
    b = 1;
    while ((b + 1) * (b + 1) <= a) ++b;
    while (a % b != 0) --b;
    if (a / (b * b) < 3) break;
    ++a;
  }
  return {b, a / b};
}

Result<canvas*> make_nozzle_from_movie() {
  FrameStack* fs = current_frame_stack();
  if (fs == nullptr || fs->document == nullptr || fs->header.frame_count < 1)
    return Status::from_code(kVXErrParameter);
  const int32_t frames = fs->header.frame_count;
  const int32_t fh = fs->header.height, fw = fs->header.width;
  const NozzleGrid grid = nozzle_grid_for(frames);
  const int64_t height = int64_t(grid.rows) * fh, width = int64_t(grid.columns) * fw;
  if (height > INT16_MAX || width > INT16_MAX)
    return Status::alert(kAlertOutOfMemory, kVXErrParameter);
  // Each frame is read into a scratch picture of the frame's size, then
  // copied into its cell: one frame in memory at a time.
  canvas* scratch = NewPicture(int16_t(fh), int16_t(fw), "", 0xFFFFFFFFu, false);
  canvas* document = new_item_document(int16_t(height), int16_t(width));
  std::vector<uint32_t> row;
  try {
    row.assign(size_t(fw), 0);
  } catch (const std::bad_alloc&) {
    row.clear();
  }
  if (scratch == nullptr || document == nullptr || row.empty()) {
    if (scratch != nullptr) release_picture(scratch);
    if (document != nullptr) release_picture(document);
    return Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
  }
  TilePicture* plane = colour_plane_of(document);
  for (int32_t g = 0; g < frames; ++g) {
    if (!frame_stack_read_frame(fs, g, scratch)) continue;
    const int32_t x = (g % grid.columns) * fw, y = (g / grid.columns) * fh;
    for (int32_t r = 0; r < fh; ++r) {
      ReadPictureRow(colour_plane_of(scratch), r, 0, fw, row.data());
      PutPictureRow(plane, int16_t(document->content_v + y + r), int16_t(document->content_h + x),
                    int16_t(fw), row.data());
    }
  }
  release_picture(scratch);
  bw::views::open_document_window(document, nullptr);
  document->paper_colour = 0xFFFFFFFFu;
  document->marquee_rect = {0, 0, int16_t(height), int16_t(width)};
  MarkDocumentChanged(document, true);
  const int16_t items[3] = {int16_t(frames), 1, 1};
  document->name = TVXStringUTF8(nozzle_checkout_name(1, items, int16_t(fh), int16_t(fw)).c_str());
  Quarn::Brushwerk::Menus::update_menus();
  return document;
}

namespace movie_editing_detail {

// Radios 3-6 stay one of a group; modes 0 and 1 name a frame in item 7.
void insert_hit(void* data, pf::ModalDialog& dialog, int16_t item) {
  if (item < 3 || item > 6) return;
  set_radio_group(dialog, 3, 6, item);
  const auto* frame = static_cast<const int32_t*>(data);
  set_field(dialog, 7, item <= 4 ? std::to_string(*frame + 1) : std::string());
}

// A frame of the other byte order turned round: 32-bit words for depth 1,
// 16-bit words for depth 2; the byte depths have no order.
void reverse_words(std::vector<uint8_t>& b, int16_t depth_code) {
  const size_t width = depth_code == kFrameDepthWord ? 4 : depth_code == kFrameDepthRgb555 ? 2 : 1;
  if (width == 1) return;
  for (size_t at = 0; at + width <= b.size(); at += width) std::reverse(&b[at], &b[at] + width);
}

}  // namespace movie_editing_detail

bool insert_movie_dialog(int32_t* mode, int32_t* frame) {
  namespace d = movie_editing_detail;
  namespace pf = bw::platform;
  FrameStack* fs = d::current_movie();
  if (fs == nullptr) return false;
  pf::ModalDialog dialog;
  if (!load_numbered_dialog(kInsertMovieDialog, &dialog)) {
    show_alert(kAlertDialogNotLoaded);
    return false;
  }
  set_radio_group(dialog, 3, 6, int16_t(3 + std::clamp(*mode, 0, 3)));
  d::set_field(dialog, 7, *mode <= d::kModeAfter ? std::to_string(*frame + 1) : std::string());
  int32_t shown_frame = std::clamp(*frame, 0, std::max(fs->header.frame_count - 1, 0));
  dialog.item_hit = &d::insert_hit;
  dialog.item_hit_data = &shown_frame;
  for (;;) {
    const pf::ModalDialogResult result = pf::RunModalDialog(dialog);
    if (result == pf::ModalDialogResult::kUnavailable) {
      show_alert(kAlertDialogNotLoaded);
      return false;
    }
    if (result != pf::ModalDialogResult::kConfirmed) return false;
    const int32_t chosen = radio_group_choice(dialog, 3, 6, 6) - 3;
    int32_t f = 0;
    if (chosen > d::kModeAfter ||
        (d::field_number(dialog, 7, &f) && f >= 1 && f <= fs->header.frame_count)) {
      *mode = chosen;
      if (chosen <= d::kModeAfter) *frame = f - 1;
      return true;
    }
    Beep(1);
    dialog.positioned = true;
  }
}

void insert_movie(int32_t position) {
  bw::fileio::OpenDialogSetup setup;
  setup.title = localized_string_or(1, 276, "Insert Movie").UTF8CString();
  bw::fileio::IFileDialogLocations& location = bw::fileio::MoviesLocation();
  setup.folder = WStringToUTF8(location.GetPath());
  setup.location_key = location.GetKey();
  setup.types = {kFrameStackFileType};
  setup.file_type = kFrameStackFileType;
  std::vector<std::string> paths;
  const bw::platform::FileDialogOutcome outcome = bw::fileio::run_open_dialog(setup, &paths);
  if (outcome == bw::platform::FileDialogOutcome::kUnavailable)
    report_failure(Status::from_code(kVXErrNotSupported, "no open dialog can be shown"));
  if (outcome != bw::platform::FileDialogOutcome::kChosen || paths.empty()) return;
  insert_movie_file(paths.front(), position);
}

void insert_movie_file(const std::string& path, int32_t position) {
  namespace d = movie_editing_detail;
  FrameStack* fs = d::current_movie();
  if (fs == nullptr || position < 0 || position > fs->header.frame_count) return;
  if (bw::platform::SameFile(path, frame_stack_path(fs))) {
    show_alert(kAlertInsertIntoItself);
    return;
  }
  std::unique_ptr<FrameStack> opened = open_frame_stack(path, false, 1, 0);
  if (opened == nullptr) {
    Beep(1);
    return;
  }
  FrameStack* source = link_frame_stack(std::move(opened));
  const auto give_up = [source](int16_t alert) {
    if (alert != 0) show_alert(alert);
    close_frame_stack_file(source);
  };
  if (source->header.height != fs->header.height || source->header.width != fs->header.width)
    return give_up(kAlertOtherSize);
  if (source->header.depth_code != fs->header.depth_code) return give_up(kAlertOtherDepth);
  // Painting on a frame that moves is written where it belongs first.
  if (fs->current_frame >= position)
    if (const Status s = commit_frame_stack_frame(fs); !s.ok()) {
      report_failure(s);
      return give_up(0);
    }
  const int32_t count = fs->header.frame_count, m = source->header.frame_count;
  if (!frame_stack_resize_file(fs, frame_stack_file_length(fs, count + m))) {
    frame_stack_resize_file(fs, frame_stack_file_length(fs, count));
    return give_up(kAlertWriteFailed);
  }
  for (int32_t f = count - 1; f >= position; --f)
    if (!d::move_frame(fs, f, f + m)) return give_up(kAlertWriteFailed);
  const bool turn_round = source->header.byte_order_mark != fs->header.byte_order_mark;
  for (int32_t i = 0; i < m; ++i) {
    if (!frame_stack_read_stored_frame(source, i)) return give_up(kAlertWriteFailed);
    std::copy(source->frame_buffer.begin(), source->frame_buffer.end(), fs->frame_buffer.begin());
    if (turn_round) d::reverse_words(fs->frame_buffer, fs->header.depth_code);
    if (!frame_stack_write_stored_frame(fs, position + i)) return give_up(kAlertWriteFailed);
  }
  fs->header.frame_count = count + m;
  if (!frame_stack_write_header(fs)) return give_up(kAlertWriteFailed);
  close_frame_stack_file(source);
  if (const Status s = frame_stack_switch_frame(fs, fs->current_frame, false); !s.ok())
    report_failure(s);
  update_frame_labels();
}

void movie_command(int32_t code) {
  namespace d = movie_editing_detail;
  FrameStack* fs = d::current_movie();
  const bool movie = fs != nullptr && is_frame_stack_open();
  movie_editing_detail::EditingState& e = editing_state();
  if (code == d::kCodeSetMovieCloneSource) {
    set_movie_clone_source();
  } else if (code == d::kCodeSetGrainPosition) {
    set_grain_position_dialog();
  } else if (!movie) {
    return;
  } else if (code == d::kCodeAddFrames) {
    if (add_frames_dialog(&e.add_count, &e.add_mode, &e.add_frame))
      add_frames(e.add_count, frame_position(e.add_mode, e.add_frame, fs->header.frame_count));
  } else if (code == d::kCodeDeleteFrames || code == d::kCodeEraseFrames) {
    int32_t first = 0, last = 0;
    const bool erase = code == d::kCodeEraseFrames;
    if (!frame_range_dialog(erase ? kEraseFramesDialog : kDeleteFramesDialog, &first, &last))
      return;
    if (erase)
      erase_frames(first, last - first + 1);
    else
      delete_frames(first, last - first + 1);
  } else if (code == d::kCodeGoToFrame) {
    go_to_frame_dialog();
  } else if (code == d::kCodeClearNewFrames) {
    fs->clear_new_frames = !fs->clear_new_frames;
  } else if (code == d::kCodeInsertMovie) {
    if (insert_movie_dialog(&e.insert_mode, &e.insert_frame))
      insert_movie(frame_position(e.insert_mode, e.insert_frame, fs->header.frame_count));
  } else if (code == d::kCodeApplyScript || code == d::kCodeApplyStroke) {
    const Status painted =
        code == d::kCodeApplyScript ? choose_and_apply_script_to_movie() : apply_stroke_to_movie();
    if (!painted.ok() && !painted.cancelled()) report_failure(painted);
  } else if (code != d::kCodeNothing5 && code != d::kCodeNothing8) {
    log_alert_text(("Movie menu: command " + std::to_string(code) + " is not available").c_str());
  }
  Quarn::Brushwerk::Menus::update_menus();
}

void reset_movie_editing_for_tests() {
  editing_state() = movie_editing_detail::EditingState{};
}

}  // namespace movies
