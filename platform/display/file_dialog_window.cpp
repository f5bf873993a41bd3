#include "platform/display/file_dialog_window.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/display/dialog_window.h"
#include "platform/display/panel_look.h"
#include "platform/os/paths.h"
#include "platform/os/text.h"
#include "platform/toolbox/cell_grid.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/listbox.h"
#include "platform/toolbox/modal_dialog.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/tablet.h"
#include "platform/toolbox/window.h"

namespace bw::platform {
namespace file_dialog_window_detail {

namespace fs = std::filesystem;

// The dialog's items. 1 and 2 are OK and Cancel, as in every dialog.
constexpr int16_t kPathItem = 3;
constexpr int16_t kListItem = 4;
constexpr int16_t kNameItem = 5;
constexpr int16_t kUpItem = 6;
constexpr int16_t kNameLabelItem = 7;
constexpr int16_t kFormatLabelItem = 8;
constexpr int16_t kFormatItem = 9;
constexpr int16_t kMessageItem = 10;
constexpr int16_t kOptionsLabelItem = 11;
constexpr int16_t kFirstOptionItem = 12;
constexpr int16_t kFirstCustomButtonItem = 200;
constexpr int16_t kGridItem = 150;

constexpr int32_t kWidth = 620;
constexpr int32_t kMargin = 16;
constexpr int32_t kRowHeight = 20;
constexpr int32_t kListRows = 15;
constexpr int32_t kFieldLeft = 96;
constexpr int32_t kUpWidth = 80;
constexpr int32_t kFormatWidth = 240;
// The grid beside the list: four columns of cells and its scroll bar.
constexpr int32_t kGridColumns = 4;
constexpr int32_t kGridScrollBarWidth = 15;
constexpr uint32_t kGridSelection = 0x3D7BD9;
// Type-ahead: keys within a second of each other make one prefix.
constexpr uint32_t kTypeAheadTicks = 60;
// Lines one notch of the wheel scrolls.
constexpr int32_t kWheelRows = 3;

constexpr uint8_t kReturnChar = 13, kEnterChar = 3, kEscapeChar = 27, kTabChar = 9,
                  kBackspaceChar = 8, kUpArrow = 30, kDownArrow = 31;

constexpr uint32_t kListBackground = 0xFFFFFF;
constexpr uint32_t kFocusFrame = 0x3D7BD9;
constexpr uint32_t kSelectedRow = 0xB4D5FE;
constexpr uint32_t kSelectedRowUnfocused = 0xDCDCDC;
constexpr uint32_t kFolderIcon = 0xD9A441;
constexpr uint32_t kFileIcon = 0xF8F8F8;
constexpr uint32_t kScrollTrack = 0xF0F0F0;
constexpr uint32_t kScrollThumb = 0xB8B8B8;

std::string lower_ascii(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Names as a file manager sorts them: without regard to case, and a run of
// digits by its value, so that "sketch 9" comes before "sketch 10"; names
// alike that way by their bytes.
int compare_names(const std::string& a, const std::string& b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (is_digit(a[i]) && is_digit(b[j])) {
      size_t end_a = i, end_b = j;
      while (end_a < a.size() && a[end_a] == '0') ++end_a;
      while (end_b < b.size() && b[end_b] == '0') ++end_b;
      size_t digits_a = end_a, digits_b = end_b;
      while (digits_a < a.size() && is_digit(a[digits_a])) ++digits_a;
      while (digits_b < b.size() && is_digit(b[digits_b])) ++digits_b;
      // Without their leading zeros, the longer run is the larger number.
      const size_t length_a = digits_a - end_a, length_b = digits_b - end_b;
      if (length_a != length_b) return length_a < length_b ? -1 : 1;
      const int order = a.compare(end_a, length_a, b, end_b, length_b);
      if (order != 0) return order;
      i = digits_a;
      j = digits_b;
      continue;
    }
    const auto x = char(std::tolower(static_cast<unsigned char>(a[i])));
    const auto y = char(std::tolower(static_cast<unsigned char>(b[j])));
    if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y) ? -1 : 1;
    ++i;
    ++j;
  }
  if (i < a.size() || j < b.size()) return i < a.size() ? 1 : -1;
  return a.compare(b);
}

bool name_before(const FileDialogEntry& a, const FileDialogEntry& b) {
  if (a.folder != b.folder) return a.folder;
  return compare_names(a.name, b.name) < 0;
}

std::string joined(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string parent_of(const std::string& folder) {
  const size_t slash = folder.rfind('/');
  if (slash == std::string::npos || folder == "/") return folder;
  return slash == 0 ? "/" : folder.substr(0, slash);
}

std::string base_name(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool is_regular_file(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

// Where the dialog opens: the asked folder, else its nearest folder that
// exists, else the home folder, else the root.
std::string starting_folder(const std::string& asked) {
  std::string folder = asked.empty() ? std::string() : resolve_typed_path(asked, HomeDir());
  while (!folder.empty() && !IsFolderPath(folder)) {
    const std::string up = parent_of(folder);
    if (up == folder)
      folder.clear();
    else
      folder = up;
  }
  if (folder.empty()) folder = WithoutTrailingSlash(HomeDir());
  if (folder.empty() || !IsFolderPath(folder)) folder = "/";
  return folder;
}

struct State {
  const FileDialogRequest* request = nullptr;
  ModalDialog* dialog = nullptr;
  std::string folder;
  std::vector<FileDialogEntry> entries;
  ListBox list;
  std::string prefix;  // the type-ahead so far
  uint32_t prefix_when = 0;
  size_t format = 0;  // into request->types
  std::vector<std::string> answer;
  // An open dialog of several files: the rows picked besides the
  // selection (Command-click, Shift-click).
  std::vector<bool> picked;
  bool confirmed = false;
};

bool saving(const State& s) {
  return s.request->kind == FileDialogKind::kSave;
}

DialogItem& item(State& s, int16_t number) {
  return *s.dialog->Find(number);
}

void say(State& s, const std::string& message) {
  item(s, kMessageItem).text = message;
}

bool list_has_keys(const State& s) {
  return s.dialog->focus == kFocusOutsideText;
}

const FileDialogEntry* selected_entry(const State& s) {
  int32_t row = -1;
  if (!list_get_select(s.list, &row) || size_t(row) >= s.entries.size()) return nullptr;
  return &s.entries[size_t(row)];
}

// Shows `folder` with `select` (a name) selected; false, with the reason
// on the message line and the folder shown as it was, when it cannot be
// read.
bool show_folder(State& s, const std::string& folder, const std::string& select = {}) {
  int error = 0;
  std::vector<FileDialogEntry> entries = file_dialog_entries(folder, *s.request, &error);
  if (error != 0) {
    say(s, "The folder \u201C" + folder + "\u201D cannot be read: " + std::strerror(error) + ".");
    return false;
  }
  s.folder = folder;
  s.entries = std::move(entries);
  s.list.rows.clear();
  for (const FileDialogEntry& e : s.entries) s.list.rows.push_back(e.name);
  s.list.selected = -1;
  s.list.top_row = 0;
  s.list.last_click_row = -1;
  s.picked.clear();
  s.prefix.clear();
  item(s, kPathItem).text = folder;
  say(s, {});
  for (size_t i = 0; i < s.entries.size(); ++i)
    if (!select.empty() && s.entries[i].name == select) list_select(s.list, int32_t(i));
  return true;
}

void go_up(State& s) {
  const std::string up = parent_of(s.folder);
  if (up != s.folder) show_folder(s, up, base_name(s.folder));
}

// The save dialog names the file selected in the list; the caller hears of
// every selection.
void selection_changed(State& s) {
  say(s, {});
  const FileDialogEntry* e = selected_entry(s);
  if (s.request->selection_changed)
    s.request->selection_changed(e != nullptr ? joined(s.folder, e->name) : std::string());
  if (!saving(s) || e == nullptr || e->folder) return;
  item(s, kNameItem).text = e->name;
  item(s, kNameItem).select_text = true;
}

void enable_options(State& s) {
  const FileDialogRequest& r = *s.request;
  const uint32_t type = s.format < r.types.size() ? r.types[s.format] : r.selected_type;
  for (size_t i = 0; i < r.choices.size(); ++i)
    if (DialogItem* option = s.dialog->Find(int16_t(kFirstOptionItem + i)))
      option->enabled = r.choices[i].type == type;
}

// The format whose extension the name ends with, compared without case;
// the chosen one when none is.
size_t format_of_name(const State& s, const std::string& name) {
  const std::string lowered = lower_ascii(name);
  const auto& lists = s.request->format_extensions;
  if (s.format < lists.size())
    for (const std::string& ext : lists[s.format])
      if (lowered.ends_with(lower_ascii(ext))) return s.format;
  for (size_t i = 0; i < lists.size() && i < s.request->types.size(); ++i)
    for (const std::string& ext : lists[i])
      if (!ext.empty() && lowered.size() > ext.size() && lowered.ends_with(lower_ascii(ext)))
        return i;
  return s.format;
}

bool answer_with(State& s, const std::string& path) {
  s.answer = {path};
  s.confirmed = true;
  return true;
}

// The text field's path: a folder is shown; else the answer, when it
// fits the dialog.
bool take_typed_path(State& s) {
  DialogItem& field = item(s, kNameItem);
  if (field.text.empty()) {
    if (saving(s)) say(s, "Type a name for the file.");
    return false;
  }
  const std::string target = resolve_typed_path(field.text, s.folder);
  if (IsFolderPath(target)) {
    if (!show_folder(s, target)) return false;
    field.text = saving(s) ? s.request->name : std::string();
    field.select_text = true;
    // What is typed next picks from the folder, but a name to save.
    if (!saving(s)) s.dialog->focus = kFocusOutsideText;
    return false;
  }
  switch (s.request->kind) {
    case FileDialogKind::kOpen:
      if (is_regular_file(target)) return answer_with(s, target);
      say(s, "There is no file \u201C" + target + "\u201D.");
      return false;
    case FileDialogKind::kChooseFolder:
      say(s, "There is no folder \u201C" + target + "\u201D.");
      return false;
    case FileDialogKind::kSave: {
      const std::string holder = parent_of(target);
      if (!IsFolderPath(holder)) {
        say(s, "There is no folder \u201C" + holder + "\u201D to save into.");
        return false;
      }
      // An existing file is replaced only when the user says so; without
      // anyone to ask it is kept.
      std::error_code ec;
      if (fs::exists(target, ec)) {
        AlertPanel question;
        question.headline = "\u201C" + base_name(target) + "\u201D already exists. Replace it?";
        question.informative =
            "The file in \u201C" + holder + "\u201D is replaced by the one saved.";
        question.default_button = "Replace";
        question.alternate_button = "Cancel";
        if (RunAlertPanel(question) != AlertPanelAnswer::kDefault) {
          say(s, "\u201C" + base_name(target) + "\u201D is kept.");
          return false;
        }
      }
      const size_t format = format_of_name(s, base_name(target));
      if (format != s.format) {
        s.format = format;
        if (DialogChoice* choice = s.dialog->FindChoice(kFormatItem))
          choice->chosen = int32_t(format);
        enable_options(s);
      }
      return answer_with(s, target);
    }
  }
  return false;
}

// Command-click adds the row clicked to the files picked (or takes it
// away), Shift-click the rows from the one selected before.
void pick_rows(State& s, int32_t anchor, bool range) {
  const int32_t row = s.list.selected;
  if (row < 0) return;
  s.picked.resize(s.entries.size(), false);
  if (anchor >= 0 && size_t(anchor) < s.picked.size()) s.picked[size_t(anchor)] = true;
  if (range && anchor >= 0) {
    for (int32_t r = std::min(anchor, row); r <= std::max(anchor, row); ++r)
      s.picked[size_t(r)] = true;
  } else {
    s.picked[size_t(row)] = !(s.picked[size_t(row)] && row != anchor);
  }
}

bool picked(const State& s, size_t row) {
  return (row < s.picked.size() && s.picked[row]) || int32_t(row) == s.list.selected;
}

// The files picked, in the list's order; none when no more than one row
// is.
std::vector<std::string> picked_files(const State& s) {
  std::vector<std::string> files;
  if (std::count(s.picked.begin(), s.picked.end(), true) == 0) return files;
  for (size_t row = 0; row < s.entries.size(); ++row)
    if (picked(s, row) && !s.entries[row].folder)
      files.push_back(joined(s.folder, s.entries[row].name));
  return files;
}

// Return, Enter, a double click and OK: true once the dialog has its
// answer. `button` is OK's click, which chooses the folder a choose-folder
// dialog shows (or the one selected) where Return opens the selected one.
bool accept(State& s, bool button) {
  const bool typed = !list_has_keys(s) && !item(s, kNameItem).text.empty();
  if (s.request->kind == FileDialogKind::kChooseFolder && button && typed) {
    const std::string target = resolve_typed_path(item(s, kNameItem).text, s.folder);
    if (IsFolderPath(target)) return answer_with(s, target);
  }
  if (typed) return take_typed_path(s);
  if (std::vector<std::string> files = picked_files(s); !files.empty()) {
    s.answer = std::move(files);
    s.confirmed = true;
    return true;
  }
  const FileDialogEntry* e = selected_entry(s);
  if (s.request->kind == FileDialogKind::kChooseFolder && (button || e == nullptr))
    return answer_with(s, e != nullptr ? joined(s.folder, e->name) : s.folder);
  if (e != nullptr && e->folder) {
    show_folder(s, joined(s.folder, e->name));
    return false;
  }
  if (e != nullptr && !saving(s)) return answer_with(s, joined(s.folder, e->name));
  return take_typed_path(s);
}

void type_ahead(State& s, uint16_t c, uint32_t when) {
  s.picked.clear();
  if (s.prefix.empty() || when - s.prefix_when > kTypeAheadTicks) s.prefix.clear();
  s.prefix_when = when;
  s.prefix += WideToUTF8(std::wstring(1, wchar_t(c)));
  const std::string wanted = lower_ascii(s.prefix);
  for (size_t i = 0; i < s.entries.size(); ++i)
    if (lower_ascii(s.entries[i].name).starts_with(wanted)) {
      list_select(s.list, int32_t(i));
      selection_changed(s);
      return;
    }
}

// --- Drawing.

void draw_path(void* data, ModalDialog&, int16_t, DialogCanvas& canvas) {
  const State& s = *static_cast<State*>(data);
  const RegionRect& r = canvas.bounds;
  const int32_t room = r.right - r.left - 8;
  // A long path keeps its end, where the folder shown is named.
  std::wstring text = panel_look::wide(s.folder);
  if (panel_look::text_width(text) > room) {
    while (text.size() > 1 && panel_look::text_width(L"\u2026" + text) > room) text.erase(0, 1);
    text = L"\u2026" + text;
  }
  const int32_t top = r.top + (r.bottom - r.top - panel_look::line_height()) / 2;
  DrawDialogText(canvas, WideToUTF8(text), r.left + 4, top, 0x000000);
}

void draw_icon(DialogCanvas& canvas, const RegionRect& cell, bool folder) {
  const int32_t left = cell.left + 6, top = cell.top + 4;
  if (folder) {
    FillDialogRect(canvas, {left, top, left + 6, top + 2}, kFolderIcon);
    FillDialogRect(canvas, {left, top + 2, left + 14, top + 12}, kFolderIcon);
    return;
  }
  FillDialogRect(canvas, {left + 2, top - 1, left + 12, top + 13}, kFileIcon);
  FrameDialogRect(canvas, {left + 2, top - 1, left + 12, top + 13}, panel_look::kEdgeColour);
}

void draw_scroll_bar(DialogCanvas& canvas, const ListBox& list) {
  const RegionRect bar = list_scroll_bar(list);
  FillDialogRect(canvas, bar, kScrollTrack);
  FillDialogRect(canvas, {bar.left, bar.top, bar.left + 1, bar.bottom}, panel_look::kEdgeColour);
  const int32_t mid = (bar.left + bar.right) / 2;
  const bool scrolls = list_last_top_row(list) > 0;
  const uint32_t ink = scrolls ? 0x505050 : 0xB0B0B0;
  for (int32_t row = 0; row < 4; ++row) {
    const int32_t up = bar.top + 5 + row, down = bar.bottom - 6 - row;
    FillDialogRect(canvas, {mid - row, up, mid + row + 1, up + 1}, ink);
    FillDialogRect(canvas, {mid - row, down, mid + row + 1, down + 1}, ink);
  }
  const RegionRect thumb = list_thumb(list);
  if (thumb.bottom > thumb.top)
    FillDialogRect(canvas, {thumb.left + 3, thumb.top + 1, thumb.right - 2, thumb.bottom - 1},
                   kScrollThumb);
}

void draw_list(void* data, ModalDialog& dialog, int16_t, DialogCanvas& canvas) {
  const State& s = *static_cast<State*>(data);
  const RegionRect& r = canvas.bounds;
  const bool focused = dialog.focus == kFocusOutsideText;
  FillDialogRect(canvas, r, kListBackground);
  FrameDialogRect(canvas, r, focused ? kFocusFrame : panel_look::kEdgeColour);
  const ListBox& list = s.list;
  const int32_t shown = list_visible_rows(list);
  const int32_t line = panel_look::line_height();
  const auto first = size_t(std::max(list.top_row, 0));
  for (int32_t i = 0; i < shown && first + size_t(i) < s.entries.size(); ++i) {
    const size_t row = first + size_t(i);
    const int32_t top = list.view.top + i * list.cell_height;
    const RegionRect cell{list.view.left, top, list.view.right, top + list.cell_height};
    if (picked(s, row))
      FillDialogRect(canvas, cell, focused ? kSelectedRow : kSelectedRowUnfocused);
    draw_icon(canvas, cell, s.entries[row].folder);
    const int32_t left = cell.left + 26;
    const std::wstring name = TruncateThemeText(panel_look::wide(s.entries[row].name),
                                                panel_look::kTextSize, cell.right - left - 4);
    DrawDialogText(canvas, WideToUTF8(name), left, top + (list.cell_height - line) / 2, 0x000000);
  }
  draw_scroll_bar(canvas, list);
}

void draw_cell(DialogCanvas& canvas, const PictureCellGrid& g, int32_t index) {
  const RegionRect cell = grid_cell_rect(g, index);
  const PictureCell& c = g.cells[size_t(index)];
  const RegionRect picture{cell.left + kCellPictureInset, cell.top + kCellPictureInset,
                           cell.left + kCellPictureInset + 30, cell.top + kCellPictureInset + 30};
  if (c.pixels.empty() || c.picture_width <= 0 || c.picture_height <= 0 ||
      c.pixels.size() < size_t(c.picture_width) * size_t(c.picture_height)) {
    FillDialogRect(canvas, picture, kMissingCellColour);
  } else {
    // Pictures larger than the square show their middle.
    const int32_t w = std::min(c.picture_width, 30), h = std::min(c.picture_height, 30);
    const int32_t x0 = (c.picture_width - w) / 2, y0 = (c.picture_height - h) / 2;
    canvas.surface->Blit(&c.pixels[size_t(y0) * size_t(c.picture_width) + size_t(x0)],
                         c.picture_width * 4, picture.left + (30 - w) / 2,
                         picture.top + (30 - h) / 2, w, h);
  }
  const std::wstring name =
      TruncateThemeText(panel_look::wide(c.name), panel_look::kTextSize - 3, g.cell_width - 4);
  DrawDialogText(canvas, WideToUTF8(name), cell.left + 2, cell.top + 37, 0x000000);
  if (index == g.selected) FrameDialogRect(canvas, cell, kGridSelection);
}

void draw_grid(void* data, ModalDialog&, int16_t, DialogCanvas& canvas) {
  const State& s = *static_cast<State*>(data);
  const RegionRect& r = canvas.bounds;
  FillDialogRect(canvas, r, kListBackground);
  FrameDialogRect(canvas, r, panel_look::kEdgeColour);
  const PictureCellGrid& g = *s.request->grid;
  const int32_t columns = grid_columns(g);
  const int32_t first = g.top_row * columns;
  const int32_t last =
      std::min<int32_t>(int32_t(g.cells.size()), first + (grid_visible_rows(g) + 1) * columns);
  for (int32_t i = first; i < last; ++i) draw_cell(canvas, g, i);
  const RegionRect bar{g.view.right, g.view.top, g.view.right + kGridScrollBarWidth, g.view.bottom};
  FillDialogRect(canvas, bar, kScrollTrack);
  const int32_t rows = grid_rows(g), shown = grid_visible_rows(g);
  if (rows > shown) {
    const int32_t span = bar.bottom - bar.top;
    const int32_t top = bar.top + span * g.top_row / rows;
    FillDialogRect(canvas,
                   {bar.left + 3, top, bar.right - 2, top + std::max(8, span * shown / rows)},
                   kScrollThumb);
  }
}

// The list drawn again at once, outside the runner's turn (a wheel, a
// drag of the thumb).
void redraw_list(State& s) {
  WindowRef window = shown_dialog_window();
  if (window == nullptr || window->surface == nullptr) return;
  DialogCanvas canvas{window->surface, item(s, kListItem).bounds};
  const RegionRect& r = canvas.bounds;
  window->surface->SetClip(r.left, r.top, r.right, r.bottom);
  draw_list(&s, *s.dialog, kListItem, canvas);
  window->surface->ClearClip();
}

// --- Input.

bool inside(const RegionRect& r, int32_t h, int32_t v) {
  return h >= r.left && h < r.right && v >= r.top && v < r.bottom;
}

// The scroll bar under a press: an arrow or a page area moves the list
// once, the thumb follows the mouse until the button goes up.
void press_scroll_bar(State& s, ListScrollPart part, int32_t v, const RegionRect& window) {
  ListBox& list = s.list;
  const int32_t page = std::max(list_visible_rows(list) - 1, 1);
  switch (part) {
    case ListScrollPart::kUpArrow:
      list_scroll_to(list, list.top_row - 1);
      return;
    case ListScrollPart::kDownArrow:
      list_scroll_to(list, list.top_row + 1);
      return;
    case ListScrollPart::kPageUp:
      list_scroll_to(list, list.top_row - page);
      return;
    case ListScrollPart::kPageDown:
      list_scroll_to(list, list.top_row + page);
      return;
    case ListScrollPart::kThumb: {
      const int32_t grip = v - list_thumb(list).top;
      for (;;) {
        int32_t h = 0, at = 0;
        const int16_t how = TrackMouseLocation(&h, &at, nullptr);
        if (list_scroll_to(list, list_top_row_for_thumb(list, at - window.top - grip)))
          redraw_list(s);
        if (how == kMouseTrackReleased) return;
      }
    }
    case ListScrollPart::kNone:
      return;
  }
}

// The caller's toggles as they stand: a click on one may switch others too.
void show_button_states(const State& s, ModalDialog& dialog) {
  if (!s.request->custom_button_on) return;
  for (size_t i = 0; i < s.request->custom_buttons.size(); ++i)
    if (DialogItem* button = dialog.Find(int16_t(kFirstCustomButtonItem + i)))
      button->checked = s.request->custom_button_on(i);
}

bool mouse_down(State& s, ModalDialog& dialog, const EventRecord& event, int16_t* hit) {
  WindowRef window = shown_dialog_window();
  if (window == nullptr) return false;
  const int32_t h = event.h - window->bounds.left, v = event.v - window->bounds.top;
  if (inside(item(s, 1).bounds, h, v)) {
    *hit = accept(s, true) ? 1 : 0;
    return true;
  }
  for (size_t i = 0; i < s.request->custom_buttons.size(); ++i) {
    const DialogItem* button = dialog.Find(int16_t(kFirstCustomButtonItem + i));
    if (button == nullptr || !inside(button->bounds, h, v)) continue;
    *hit = s.request->custom_button_hit && s.request->custom_button_hit(i) ? 2 : 0;
    show_button_states(s, dialog);
    return true;
  }
  if (PictureCellGrid* g = s.request->grid; g != nullptr && dialog.Find(kGridItem) != nullptr &&
                                            inside(dialog.Find(kGridItem)->bounds, h, v)) {
    *hit = 0;
    // A press on the bar scrolls a row up (its upper half) or down.
    if (h >= g->view.right) {
      grid_scroll_to(*g, g->top_row + (v < (g->view.top + g->view.bottom) / 2 ? -1 : 1));
    } else {
      grid_click(*g, h, v);
      grid_reveal_selection(*g);
    }
    return true;
  }
  if (!inside(item(s, kListItem).bounds, h, v)) return false;
  dialog.focus = kFocusOutsideText;
  *hit = 0;
  if (const ListScrollPart part = list_scroll_part(s.list, h, v); part != ListScrollPart::kNone) {
    press_scroll_bar(s, part, v, window->bounds);
    return true;
  }
  const int32_t anchor = s.list.selected;
  const bool extend =
      s.request->multiple && (event.modifiers & (kModifierCommand | kModifierShift)) != 0;
  if (!extend) s.picked.clear();
  const bool twice = list_click(s.list, h, v, event.when) && !extend;
  if (extend) pick_rows(s, anchor, (event.modifiers & kModifierShift) != 0);
  selection_changed(s);
  if (twice && selected_entry(s) != nullptr) *hit = accept(s, false) ? 1 : 0;
  return true;
}

bool key_down(State& s, ModalDialog& dialog, const EventRecord& event, int16_t* hit) {
  const auto code = static_cast<uint8_t>(event.message & 0xFF);
  *hit = 0;
  if (code == kReturnChar || code == kEnterChar) {
    *hit = accept(s, false) ? 1 : 0;
    return true;
  }
  if (code == kEscapeChar || (event.modifiers & kModifierCommand) != 0) return false;
  if (code == kTabChar) {
    if (list_has_keys(s)) {
      dialog.focus = kNameItem;
      item(s, kNameItem).select_text = true;
    } else {
      dialog.focus = kFocusOutsideText;
    }
    return true;
  }
  if (!list_has_keys(s)) {
    if (code != kUpArrow && code != kDownArrow) return false;  // the field's
    dialog.focus = kFocusOutsideText;
  }
  if (code == kBackspaceChar) {
    go_up(s);
    return true;
  }
  if (list_key(s.list, code)) {
    s.picked.clear();
    selection_changed(s);
    return true;
  }
  const uint16_t c = key_character(event);
  if (c < 0x20 || c == 0x7F) return true;
  const bool fresh = s.prefix.empty() || event.when - s.prefix_when > kTypeAheadTicks;
  if (fresh && (c == '/' || c == '~')) {
    dialog.focus = kNameItem;
    item(s, kNameItem).text = std::string(1, char(c));
    item(s, kNameItem).select_text = false;
    return true;
  }
  type_ahead(s, c, event.when);
  return true;
}

bool filter(void* data, ModalDialog& dialog, const EventRecord& event, int16_t* hit) {
  State& s = *static_cast<State*>(data);
  if (event.what == kMouseDownEvent) return mouse_down(s, dialog, event, hit);
  if (event.what == kKeyDownEvent || event.what == kAutoKeyEvent)
    return key_down(s, dialog, event, hit);
  return false;
}

void item_hit(void* data, ModalDialog& dialog, int16_t number) {
  State& s = *static_cast<State*>(data);
  if (number == kUpItem) {
    go_up(s);
  } else if (number == kNameItem) {
    say(s, {});
  } else if (number == kFormatItem) {
    const DialogChoice* choice = dialog.FindChoice(kFormatItem);
    const size_t to = choice != nullptr && choice->chosen >= 0 ? size_t(choice->chosen) : s.format;
    if (to != s.format && s.request->rename_for_format) {
      DialogItem& name = item(s, kNameItem);
      name.text = s.request->rename_for_format(name.text, s.format, to);
    }
    s.format = to;
    enable_options(s);
  }
}

// The wheel over the dialog scrolls its list; no other window hears it
// while the dialog is up. The application's other events go on to its own
// handler.
State* g_wheel_state = nullptr;
ApplicationEventHandler g_application_handler = nullptr;

int32_t wheel_handler(const ApplicationEvent& event) {
  if (event.event_class != kEventClassMouse || event.kind != kEventMouseWheelMoved)
    return g_application_handler != nullptr ? g_application_handler(event) : kEventNotHandledErr;
  State* s = g_wheel_state;
  WindowRef window = shown_dialog_window();
  if (s == nullptr || window == nullptr || !event.has_location || !event.has_wheel_delta)
    return kNoErr;
  const RegionRect list = item(*s, kListItem).bounds;
  if (inside(list, event.h - window->bounds.left, event.v - window->bounds.top) &&
      list_scroll_to(s->list, s->list.top_row - event.wheel_delta * kWheelRows))
    redraw_list(*s);
  return kNoErr;
}

DialogItem placed(int16_t number, DialogItemKind kind, const RegionRect& bounds,
                  std::string text = {}) {
  DialogItem d = make_dialog_item(number, kind, std::move(text));
  d.bounds = bounds;
  return d;
}

const char* default_title(FileDialogKind kind) {
  switch (kind) {
    case FileDialogKind::kOpen:
      return "Open";
    case FileDialogKind::kSave:
      return "Save";
    case FileDialogKind::kChooseFolder:
      return "Choose a Folder";
  }
  return "";
}

std::string four_char_text(uint32_t type) {
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) text.push_back(char((type >> shift) & 0xFF));
  return text;
}

// The dialog's items for the request, laid out top down.
void build(State& s, ModalDialog& d) {
  const FileDialogRequest& r = *s.request;
  const int32_t right = kWidth - kMargin;
  d.title = r.title.empty() ? default_title(r.kind) : r.title;
  d.items.push_back(make_dialog_item(1, DialogItemKind::kButton,
                                     r.kind == FileDialogKind::kSave   ? "Save"
                                     : r.kind == FileDialogKind::kOpen ? "Open"
                                                                       : "Choose"));
  d.items.push_back(make_dialog_item(2, DialogItemKind::kButton, "Cancel"));
  DialogItem path = placed(kPathItem, DialogItemKind::kUserItem,
                           {kMargin, kMargin, right - kUpWidth - 8, kMargin + 22});
  path.draw = &draw_path;
  d.items.push_back(path);
  d.items.push_back(placed(kUpItem, DialogItemKind::kButton,
                           {right - kUpWidth, kMargin - 1, right, kMargin + 23}, "Up"));
  const int32_t list_top = kMargin + 32;
  const int32_t grid_width =
      r.grid != nullptr ? kGridColumns * r.grid->cell_width + kGridScrollBarWidth + 2 : 0;
  const int32_t list_right = r.grid != nullptr ? right - grid_width - 8 : right;
  const RegionRect list_bounds{kMargin, list_top, list_right,
                               list_top + kListRows * kRowHeight + 2};
  if (r.grid != nullptr) {
    DialogItem grid = placed(kGridItem, DialogItemKind::kUserItem,
                             {right - grid_width, list_top, right, list_bounds.bottom});
    grid.draw = &draw_grid;
    d.items.push_back(grid);
    // The cells' area within the item, its scroll bar to the right.
    r.grid->view = {right - grid_width + 1, list_top + 1, right - 1 - kGridScrollBarWidth,
                    list_bounds.bottom - 1};
  }
  DialogItem list = placed(kListItem, DialogItemKind::kUserItem, list_bounds);
  list.draw = &draw_list;
  d.items.push_back(list);
  s.list = list_new({list_bounds.left + 1, list_bounds.top + 1,
                     list_bounds.right - 1 - kListScrollBarWidth, list_bounds.bottom - 1},
                    kRowHeight);
  list_set_drawing(s.list, true);

  int32_t y = list_bounds.bottom + 10;
  d.items.push_back(placed(kNameLabelItem, DialogItemKind::kStaticText,
                           {kMargin, y + 2, kFieldLeft - 6, y + 20},
                           saving(s) ? "Name:" : "Location:"));
  DialogItem name = placed(kNameItem, DialogItemKind::kEditText, {kFieldLeft, y, right, y + 22},
                           saving(s) ? r.name : std::string());
  name.select_text = true;
  d.items.push_back(name);
  y += 32;

  // The formats, when there is a choice of them, and the options of each.
  if (saving(s) && r.types.size() > 1) {
    d.items.push_back(placed(kFormatLabelItem, DialogItemKind::kStaticText,
                             {kMargin, y + 2, kFieldLeft - 6, y + 20}, "Format:"));
    d.items.push_back(placed(kFormatItem, DialogItemKind::kUserItem,
                             {kFieldLeft, y, kFieldLeft + kFormatWidth, y + 22}));
    DialogChoice formats;
    formats.number = kFormatItem;
    for (size_t i = 0; i < r.types.size(); ++i)
      formats.texts.push_back(i < r.format_names.size() && !r.format_names[i].empty()
                                  ? r.format_names[i]
                                  : four_char_text(r.types[i]));
    formats.chosen = int32_t(s.format);
    d.choices.push_back(std::move(formats));
    y += 32;
  }
  if (saving(s) && !r.choices.empty()) {
    d.items.push_back(placed(kOptionsLabelItem, DialogItemKind::kStaticText,
                             {kMargin, y + 2, kFieldLeft - 6, y + 20}, "Options:"));
    int32_t x = kFieldLeft;
    for (size_t i = 0; i < r.choices.size(); ++i) {
      const FileDialogChoice& c = r.choices[i];
      const int32_t width = std::min(std::max(c.width, 60), right - kFieldLeft);
      if (x > kFieldLeft && x + width > right) {
        x = kFieldLeft;
        y += 32;
      }
      const auto number = int16_t(kFirstOptionItem + i);
      d.items.push_back(placed(number, DialogItemKind::kUserItem, {x, y, x + width, y + 22}));
      DialogChoice option;
      option.number = number;
      option.texts = c.titles;
      option.chosen =
          c.titles.empty() ? -1 : std::clamp<int32_t>(c.item, 0, int32_t(c.titles.size()) - 1);
      d.choices.push_back(std::move(option));
      x += width + 10;
    }
    y += 32;
  }
  d.items.push_back(placed(kMessageItem, DialogItemKind::kStaticText, {kMargin, y, right, y + 18}));
  for (size_t i = 0; i < r.custom_buttons.size(); ++i)
    d.items.push_back(make_dialog_item(int16_t(kFirstCustomButtonItem + i), DialogItemKind::kButton,
                                       r.custom_buttons[i]));
}

}  // namespace file_dialog_window_detail

std::vector<FileDialogEntry> file_dialog_entries(const std::string& folder,
                                                 const FileDialogRequest& request, int* error) {
  namespace d = file_dialog_window_detail;
  namespace fs = std::filesystem;
  if (error != nullptr) *error = 0;
  std::vector<FileDialogEntry> entries;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) {
    if (error != nullptr) *error = ec.value() != 0 ? ec.value() : EIO;
    return entries;
  }
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    FileDialogEntry entry;
    entry.name = it->path().filename().string();
    if (entry.name.empty() || entry.name[0] == '.') continue;
    std::error_code kind;
    entry.folder = fs::is_directory(it->path(), kind);
    if (request.kind == FileDialogKind::kChooseFolder && !entry.folder) continue;
    if (request.filter != nullptr && !request.filter(d::joined(folder, entry.name), request.types))
      continue;
    entries.push_back(std::move(entry));
  }
  std::sort(entries.begin(), entries.end(), &d::name_before);
  return entries;
}

std::string resolve_typed_path(const std::string& typed, const std::string& folder) {
  namespace fs = std::filesystem;
  fs::path path;
  if (typed == "~" || typed.starts_with("~/"))
    path = fs::path(HomeDir()) / typed.substr(typed == "~" ? 1 : 2);
  else if (!typed.empty() && typed[0] == '/')
    path = typed;
  else
    path = fs::path(folder.empty() ? "/" : folder) / typed;
  std::string text = path.lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

FileDialogOutcome run_desktop_file_dialog(const FileDialogRequest& request,
                                          FileDialogReply* reply) {
  namespace d = file_dialog_window_detail;
  d::State s;
  s.request = &request;
  for (size_t i = 0; i < request.types.size(); ++i)
    if (request.types[i] == request.selected_type) s.format = i;
  ModalDialog dialog;
  s.dialog = &dialog;
  d::build(s, dialog);
  d::show_button_states(s, dialog);
  dialog.item_hit = &d::item_hit;
  dialog.item_hit_data = &s;
  dialog.filter = &d::filter;
  // The save dialog starts in its name, the others in the list.
  dialog.focus = request.kind == FileDialogKind::kSave ? d::kNameItem : kFocusOutsideText;
  if (!d::show_folder(s, d::starting_folder(request.folder)) && s.folder.empty())
    d::show_folder(s, "/");
  d::enable_options(s);

  d::State* const outer_state = d::g_wheel_state;
  const ApplicationEventHandler outer_handler = CurrentApplicationEventHandler();
  const ApplicationEventHandler outer_forward = d::g_application_handler;
  d::g_wheel_state = &s;
  if (outer_handler != &d::wheel_handler) d::g_application_handler = outer_handler;
  InstallApplicationEventHandler(&d::wheel_handler);
  const ModalDialogResult result = run_desktop_modal_dialog(dialog);
  InstallApplicationEventHandler(outer_handler);
  d::g_wheel_state = outer_state;
  d::g_application_handler = outer_forward;

  if (result == ModalDialogResult::kUnavailable) return FileDialogOutcome::kUnavailable;
  if (result != ModalDialogResult::kConfirmed || !s.confirmed || s.answer.empty())
    return FileDialogOutcome::kCancelled;
  FileDialogReply answer;
  answer.paths = s.answer;
  if (request.kind == FileDialogKind::kSave && s.format < request.types.size())
    answer.type = request.types[s.format];
  for (size_t i = 0; i < request.choices.size(); ++i) {
    const DialogChoice* choice = dialog.FindChoice(int16_t(d::kFirstOptionItem + i));
    answer.choices.push_back(choice != nullptr ? int16_t(choice->chosen) : int16_t(-1));
  }
  if (reply != nullptr) *reply = std::move(answer);
  return FileDialogOutcome::kChosen;
}

}  // namespace bw::platform
