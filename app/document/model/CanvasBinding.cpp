#include "app/document/model/CanvasBinding.h"

#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <utility>

#include "app/document/compositing/LayerRowCompositing.h"
#include "app/document/model/DocumentColour.h"
#include "app/document/model/FrameStack.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/seams/FileSeams.h"
#include "app/document/seams/SeamTypes.h"
#include "app/document/seams/ViewSeams.h"
#include "app/document/seams/WindowSeams.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/ViewState.h"
#include "app/services/StringTables.h"
#include "platform/os/locale.h"
#include "platform/os/text.h"

namespace {

// Owns its group until the group goes onto the undo list.
struct UndoGroupRecord : canvas::OpenUndoGroup {
  ~UndoGroupRecord() override { delete_undo_entry(group); }
  canvas* document = nullptr;
  group_undo_stack_entry* group = nullptr;
  std::string section;
  std::string key;
  int16_t number = 0;
};

base_undo_stack_entry* entry_of(ListLinks* l) {
  return static_cast<base_undo_stack_entry*>(queue_of(l));
}

void delete_list_entry(ListLinks* l) {
  list_remove(l);
  l->next = l->previous = nullptr;
  delete_undo_entry(entry_of(l));
}

void add_contents(canvas* document, cruiser* container);

void add_selected(canvas* document, cruiser* f) {
  if (is_container(f))
    add_contents(document, f);
  else
    document->selected_floaters.push_back(f);
}

void add_contents(canvas* document, cruiser* container) {
  ListLinks* head = child_list(container);
  for (cruiser* c = first_child(container); c != nullptr; c = next_floater(c, head)) {
    if (is_container(c)) add_contents(document, c);
    document->selected_floaters.push_back(c);
  }
}

void search(canvas* document, cruiser* container) {
  ListLinks* head = child_list(container);
  for (cruiser* c = first_child(container); c != nullptr; c = next_floater(c, head)) {
    if (c->selected)
      add_selected(document, c);
    else if (is_container(c))
      search(document, c);
  }
}

int16_t open_group(canvas* document, const std::string& section, const std::string& key,
                   int16_t number) {
  if (document == nullptr) return 0;
  if (document->undo_group_depth == 0) {
    auto* record = new (std::nothrow) UndoGroupRecord;
    auto* group = new (std::nothrow) group_undo_stack_entry;
    if (record == nullptr || group == nullptr) {
      delete record;
      delete group;
      return 0;
    }
    record->document = document;
    record->section = section;
    record->key = key;
    record->number = number;
    while (!list_is_empty(&document->redo_list)) delete_list_entry(document->redo_list.next);
    if (list_count(&document->undo_list) >= undo_levels() && !list_is_empty(&document->undo_list))
      delete_list_entry(document->undo_list.previous);
    record->group = group;
    document->undo_group.reset(record);
    document->undo_head = &group->members;
    document->redo_head = &group->members;
  }
  document->undo_group_depth = static_cast<int16_t>(document->undo_group_depth + 1);
  return document->undo_group_depth;
}

// The name a closed group gives its members: the string-table text of
// (section, key), or entry `number` of numbered table 17; empty when
// there is none.
bool group_name(const UndoGroupRecord& record, std::u16string* out) {
  TVXStringUTF8 text;
  bool found = false;
  if (record.number < 1) {
    found = lookup_string(record.section.c_str(), record.key.c_str(), &text);
  } else {
    found = localized_string(17, record.number, &text);
  }
  if (!found) return false;
  bw::platform::PlatformString wide;
  const char* utf8 = text.UTF8CString();
  if (!bw::platform::UTF8ToUnicode(utf8, std::char_traits<char>::length(utf8), wide)) return false;
  out->assign(reinterpret_cast<const char16_t*>(wide.getBuffer()),
              static_cast<size_t>(wide.length()));
  return true;
}

// Every member entry (and the members of member groups) takes the name.
void name_members(group_undo_stack_entry* group, const std::u16string& name) {
  for (ListLinks* l = group->members.next; l != &group->members; l = l->next) {
    base_undo_stack_entry* e = entry_of(l);
    if (auto* entry = dynamic_cast<undo_stack_entry*>(e))
      entry->label_text = name;
    else if (auto* inner = dynamic_cast<group_undo_stack_entry*>(e))
      name_members(inner, name);
  }
}

TVXStringUTF8 localized_or(int16_t table, int16_t index, const char* fallback) {
  TVXStringUTF8 text;
  if (!localized_string(table, index, &text)) text.AssignUTF8(fallback);
  return text;
}

void replace_all(std::string& s, const std::string& what, const std::string& with) {
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size()))
    s.replace(at, what.size(), with);
}

}  // namespace

EditArea* get_picture_edit_area(const canvas* document) {
  return document != nullptr ? document->edit_area : nullptr;
}

std::string zoom_percent_text(int32_t view_scale) {
  const double percent = std::floor((double(view_scale) * 100.0 + 800.0) / 65536.0);
  const char* format = percent >= 1000.0 ? "%4.0f" : percent >= 100.0 ? "%3.1f" : "%2.2f";
  char text[64];
  std::snprintf(text, sizeof text, format, percent);
  std::string out = text;
  const size_t point = out.find('.');
  if (point != std::string::npos) {
    while (out.back() == '0') out.pop_back();
    if (out.back() == '.')
      out.pop_back();
    else
      out[point] = bw::platform::UserDecimalPoint();
  }
  const size_t start = out.find_first_not_of(' ');
  return out.substr(start == std::string::npos ? 0 : start) + "%";
}

std::string shorten_name_middle(const std::string& name, int32_t longest) {
  bw::platform::PlatformString text;
  if (longest < 5 || !bw::platform::UTF8ToUnicode(name.data(), name.size(), text)) return name;
  const int32_t count = text.countChar32();
  if (count <= longest) return name;
  const int32_t kept = longest - 3, head = (kept + 1) / 2, tail = kept - head;
  const int32_t head_end = text.moveIndex32(0, head);
  const int32_t tail_start = text.moveIndex32(text.length(), -tail);
  bw::platform::PlatformString shortened(text, 0, head_end);
  shortened.append(icu::UnicodeString(u"..."));
  shortened.append(text, tail_start, text.length() - tail_start);
  std::string out;
  return bw::platform::UnicodeToUTF8(shortened, out) ? out : name;
}

TVXStringUTF8 picture_window_title(const canvas* document) {
  TVXStringUTF8 title;
  if (document == nullptr) return title;
  if (document->frame_stack != nullptr) {
    const FrameStackTitleState& frames = document->frame_stack->title;
    std::string text = localized_or(1, 368, "%s: %d of %ld").UTF8CString();
    const int32_t count =
        frames.current_frame >= frames.frame_count ? frames.frame_count + 1 : frames.frame_count;
    replace_all(text, "%ld", std::to_string(count));
    replace_all(text, "%d", std::to_string(frames.current_frame + 1));
    replace_all(text, "%s", frames.name.UTF8CString());
    title.AssignUTF8(text.c_str());
    return title;
  }
  const TVXStringUTF8& name = document->sketchbook_page_name.Length() > 0
                                  ? document->sketchbook_page_name
                                  : document->file_name;
  std::string text = localized_or(1, 369, "{name} @ {percent}").UTF8CString();
  replace_all(text, "{percent}", zoom_percent_text(document->view_scale));
  replace_all(text, "{name}", shorten_name_middle(name.UTF8CString(), 25));
  title.AssignUTF8(text.c_str());
  return title;
}

void update_picture_window_title(canvas* document) {
  if (document == nullptr || document->edit_area == nullptr) return;
  if (window_titles_suppressed()) return;
  window_title_changed(document, picture_window_title(document));
}

void refresh_picture_window(canvas* document) {
  if (document == nullptr) return;
  colour_display_changed(document);
  inval_picture_view(document);
  update_picture_window_title(document);
}

void inval_view_rect(canvas* document, const QDRect& rect) {
  if (document == nullptr || document->edit_area == nullptr) return;
  view_invalidated(document->edit_area, &rect, false);
}

void inval_picture_view(canvas* document) {
  if (document == nullptr || document->edit_area == nullptr) return;
  view_invalidated(document->edit_area, nullptr, false);
}

void set_picture_name(canvas* document, const TVXStringUTF8& name) {
  if (document != nullptr) document->file_name = name;
}

void set_picture_name_pascal(canvas* document, const uint8_t* name) {
  if (document == nullptr || name == nullptr) return;
  TVXStringUTF8 s;
  s.AssignUTF8(std::string(reinterpret_cast<const char*>(name + 1), name[0]).c_str());
  document->file_name = s;
}

TVXStringUTF8 get_picture_folder(const canvas* document) {
  return document != nullptr ? document->folder : TVXStringUTF8();
}

TVXStringUTF8 get_picture_full_path(const canvas* document) {
  if (document == nullptr) return TVXStringUTF8();
  TVXStringUTF8 s;
  s.AssignUTF8(
      (std::string(document->folder.UTF8CString()) + document->file_name.UTF8CString()).c_str());
  return s;
}

void set_picture_folder(canvas* document, const std::string& folder) {
  if (document == nullptr) return;
  std::string f = folder;
  if (f.size() < 2)
    f.clear();
  else if (f.back() != '/')
    f += '/';
  document->folder.AssignUTF8(f.c_str());
}

void set_picture_folder_hfs(canvas* document, const std::string& folder) {
  // "Volume:dir:sub:" names the folder /Volume/dir/sub/ (the volume is the
  // first component); "::" steps up a level as "..".
  std::string posix = "/";
  for (size_t i = 0; i < folder.size(); ++i) {
    const char c = folder[i];
    if (c == ':')
      posix += (i > 0 && folder[i - 1] == ':') ? "../" : "/";
    else if (c == '/')
      posix += ':';
    else
      posix += c;
  }
  set_picture_folder(document, posix);
}

void set_picture_path(canvas* document, const std::string& path) {
  if (document == nullptr) return;
  // A relative path names a file of the working folder: the document keeps
  // the whole path, so that a later save finds the same file.
  std::string whole = path;
  if (!whole.empty() && whole.front() != '/') {
    char here[4096];
    if (getcwd(here, sizeof here) != nullptr) {
      std::string folder = here;
      if (folder.empty() || folder.back() != '/') folder += '/';
      whole = folder + whole;
    }
  }
  const size_t slash = whole.rfind('/');
  if (slash == std::string::npos) {
    set_picture_folder(document, "");
    document->file_name.AssignUTF8(whole.c_str());
    return;
  }
  set_picture_folder(document, whole.substr(0, slash + 1));
  document->file_name.AssignUTF8(whole.substr(slash + 1).c_str());
}

std::string get_window_bounds_text(const canvas* document) {
  QDRect r{};
  if (document == nullptr || document->document_window == nullptr ||
      document_window_services().get_window_bounds == nullptr ||
      !document_window_services().get_window_bounds(document->document_window, &r))
    return "0,0,0,0";
  char text[64];
  std::snprintf(text, sizeof text, "%d %d %d %d", r.left, r.top, r.right, r.bottom);
  return text;
}

QDRect apply_window_bounds_text(canvas* document, const std::string& text) {
  int left = 0, top = 0, right = 0, bottom = 0;
  if (std::sscanf(text.c_str(), "%d %d %d %d", &left, &top, &right, &bottom) != 4)
    return QDRect{0, 0, 0, 0};
  auto clamp16 = [](int v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); };
  QDRect r{clamp16(top), clamp16(left), clamp16(bottom), clamp16(right)};
  if (document_window_services().fit_rect_to_desktop != nullptr)
    r = document_window_services().fit_rect_to_desktop(r);
  if (document != nullptr && document->document_window != nullptr) {
    if (r.right > r.left && r.bottom > r.top &&
        document_window_services().set_window_bounds != nullptr)
      document_window_services().set_window_bounds(document->document_window, r);
  } else {
    r.top = static_cast<int16_t>(r.top + window_top_frame_height());
  }
  return r;
}

void replace_picture_aux_handle(canvas* document, bw::platform::Handle handle) {
  if (document == nullptr) return;
  if (document->paper_handle != nullptr && document->paper_handle != handle)
    bw::platform::DisposeHandle(document->paper_handle);
  document->paper_handle = handle;
}

canvas* duplicate_picture(canvas* document) {
  if (document == nullptr || document_file_services().write_native_document == nullptr ||
      document_file_services().read_native_document == nullptr)
    return nullptr;
  std::vector<uint8_t> bytes;
  if (!document_file_services().write_native_document(document, &bytes)) return nullptr;
  return document_file_services().read_native_document(bytes);
}

bool picture_to_native_picture(picture* p, int32_t largest_width, int32_t largest_height,
                               RgbaImage* out) {
  if (p == nullptr || out == nullptr || !p->colour_plane.IsValid() || largest_width < 1 ||
      largest_height < 1)
    return false;
  const int32_t rows = std::min<int32_t>(p->height, largest_height);
  const int32_t columns = std::min<int32_t>(p->width, largest_width);
  if (rows < 1 || columns < 1) return false;
  const int32_t first_row = p->height > largest_height ? (p->height - largest_height) / 2 : 0;
  const int32_t first_column = p->width > largest_width ? (p->width - largest_width) / 2 : 0;
  std::vector<uint32_t> row;
  RgbaImage image;
  try {
    row.resize(static_cast<size_t>(columns));
    image.rgba.resize(static_cast<size_t>(rows) * static_cast<size_t>(columns) * 4u);
  } catch (const std::bad_alloc&) {
    return false;
  }
  image.width = columns;
  image.height = rows;
  uint8_t* d = image.rgba.data();
  for (int32_t y = 0; y < rows; ++y) {
    composite_layer_row(p, static_cast<int16_t>(first_row + y), static_cast<int16_t>(first_column),
                        static_cast<int16_t>(columns), row.data(), false, false, false);
    for (uint32_t px : row) {
      *d++ = static_cast<uint8_t>(px >> 16);
      *d++ = static_cast<uint8_t>(px >> 8);
      *d++ = static_cast<uint8_t>(px);
      *d++ = 255;  // the first byte is skipped: the image is opaque
    }
  }
  *out = std::move(image);
  return true;
}

void collect_selected_floaters(canvas* document) {
  if (document == nullptr) return;
  document->selected_floaters.clear();
  ListLinks* head = &document->children;
  for (cruiser* c = first_child(document); c != nullptr; c = next_floater(c, head)) {
    if (c->selected)
      add_selected(document, c);
    else if (is_container(c))
      search(document, c);
  }
}

int16_t open_undo_group(canvas* document, const std::string& section, const std::string& key) {
  return open_group(document, section, key, 0);
}

int16_t open_numbered_undo_group(canvas* document, int16_t number) {
  return open_group(document, std::string(), std::string(), number);
}

bool open_undo_group_joining(canvas* document, base_undo_stack_entry* entry) {
  if (document == nullptr || entry == nullptr || document->undo_group_depth != 0 ||
      list_is_empty(&document->undo_list) || entry_of(document->undo_list.next) != entry)
    return false;
  // Closed first: once inside the group the entry is no longer the undo
  // list's top, which is the one entry a push closes.
  entry->close();
  list_remove(&entry->link);
  if (open_group(document, std::string(), std::string(), 0) <= 0) {
    list_insert_after(&document->undo_list, &entry->link);
    return false;
  }
  list_insert_after(document->undo_head, &entry->link);
  return true;
}

namespace {

// Closes one level of the open group; the outermost close (true) takes the
// group's record off the document and points undo and redo back at the
// document's own lists.
bool end_group_level(canvas* document, std::unique_ptr<UndoGroupRecord>* record) {
  if (document == nullptr || document->undo_group_depth <= 0) return false;
  document->undo_group_depth = static_cast<int16_t>(document->undo_group_depth - 1);
  if (document->undo_group_depth != 0) return false;
  record->reset(static_cast<UndoGroupRecord*>(document->undo_group.release()));
  document->undo_head = &document->undo_list;
  document->redo_head = &document->redo_list;
  return true;
}

}  // namespace

void close_undo_group(canvas* document, bool commit) {
  std::unique_ptr<UndoGroupRecord> record;
  if (!end_group_level(document, &record) || record == nullptr || record->group == nullptr) return;
  if (commit) {
    group_undo_stack_entry* group = std::exchange(record->group, nullptr);
    list_insert_after(&document->undo_list, &group->link);
    publish_undo_state();
    std::u16string name;
    if (group_name(*record, &name) && name.size() < 512) name_members(group, name);
  } else if (!list_is_empty(&record->group->members)) {
    // Abandoned after changes were saved into it: the changes stay in the
    // document, so the group still goes on the undo list (into the level
    // its opening kept free), unnamed, and they can be undone.
    list_insert_after(&document->undo_list, &std::exchange(record->group, nullptr)->link);
  }
  // Abandoned with nothing saved: the empty group goes with its record.
}

void discard_undo_group(canvas* document) {
  std::unique_ptr<UndoGroupRecord> record;
  end_group_level(document, &record);
}

ListLinks* current_undo_list(canvas* document) {
  auto* record = static_cast<UndoGroupRecord*>(document->undo_group.get());
  if (document->undo_group_depth > 0 && record != nullptr && record->group != nullptr)
    return &record->group->members;
  return &document->undo_list;
}

ListLinks* current_redo_list(canvas* document) {
  auto* record = static_cast<UndoGroupRecord*>(document->undo_group.get());
  if (document->undo_group_depth > 0 && record != nullptr && record->group != nullptr)
    return &record->group->members;
  return &document->redo_list;
}

namespace {
base_undo_stack_entry* latest_of(ListLinks* head) {
  if (list_is_empty(head)) return nullptr;
  base_undo_stack_entry* e = entry_of(head->next);
  if (auto* g = dynamic_cast<group_undo_stack_entry*>(e);
      g != nullptr && !list_is_empty(&g->members))
    return entry_of(g->members.next);
  return e;
}
}  // namespace

base_undo_stack_entry* latest_undo_entry(canvas* document) {
  return document != nullptr ? latest_of(&document->undo_list) : nullptr;
}

base_undo_stack_entry* latest_redo_entry(canvas* document) {
  return document != nullptr ? latest_of(&document->redo_list) : nullptr;
}
