#include "app/document/CanvasBinding.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "app/document/DocumentServices.h"
#include "app/document/LayerRowCompositing.h"
#include "app/document/UndoEntry.h"
#include "app/document/UndoServices.h"
#include "app/document/UndoStack.h"

namespace {

struct UndoGroupRecord {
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

bool is_container(cruiser* f) {
  return f->kind == kFloaterGroup || (f->kind == kFloaterPixel && !list_is_empty(child_list(f)));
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
    document->undo_group = record;
    document->undo_head = &group->members;
    document->redo_head = &group->members;
  }
  document->undo_group_depth = static_cast<int16_t>(document->undo_group_depth + 1);
  return document->undo_group_depth;
}

bool open_numbered(canvas* document, int16_t number) {
  return open_numbered_undo_group(document, number) > 0;
}

}  // namespace

CanvasBindingServices& canvas_binding_services() {
  static CanvasBindingServices s;
  return s;
}

EditArea* get_picture_edit_area(const canvas* document) {
  return document != nullptr ? document->edit_area : nullptr;
}

void update_picture_window_title(canvas* document) {
  if (document == nullptr || document->edit_area == nullptr) return;
  if (canvas_binding_services().update_window_title != nullptr)
    canvas_binding_services().update_window_title(document);
}

void refresh_picture_window(canvas* document) {
  if (document == nullptr) return;
  if (canvas_binding_services().refresh_colour_display != nullptr)
    canvas_binding_services().refresh_colour_display(document);
  inval_picture_view(document);
  update_picture_window_title(document);
}

void inval_view_rect(canvas* document, const QDRect& rect) {
  if (document == nullptr || document->edit_area == nullptr) return;
  if (canvas_binding_services().inval_view_rect != nullptr)
    canvas_binding_services().inval_view_rect(document->edit_area, rect.left, rect.top, rect.right,
                                              rect.bottom);
}

void inval_picture_view(canvas* document) {
  if (document == nullptr || document->edit_area == nullptr) return;
  if (canvas_binding_services().inval_view != nullptr)
    canvas_binding_services().inval_view(document->edit_area);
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
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    set_picture_folder(document, path);
    document->file_name.AssignUTF8(path.c_str());
    return;
  }
  set_picture_folder(document, path.substr(0, slash));
  document->file_name.AssignUTF8(path.substr(slash + 1).c_str());
}

std::string get_window_bounds_text(const canvas* document) {
  QDRect r{};
  if (document == nullptr || document->document_window == nullptr ||
      canvas_binding_services().get_window_bounds == nullptr ||
      !canvas_binding_services().get_window_bounds(document->document_window, &r))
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
  CanvasBindingServices& s = canvas_binding_services();
  if (s.fit_rect_to_desktop != nullptr) r = s.fit_rect_to_desktop(r);
  if (document != nullptr && document->document_window != nullptr) {
    if (r.right > r.left && r.bottom > r.top && s.set_window_bounds != nullptr)
      s.set_window_bounds(document->document_window, r);
  } else if (s.window_top_frame_height != nullptr) {
    r.top = static_cast<int16_t>(r.top + s.window_top_frame_height());
  }
  return r;
}

void replace_picture_aux_handle(canvas* document, bw::platform::Handle handle) {
  if (document == nullptr) return;
  if (document->paper_handle != nullptr && document->paper_handle != handle &&
      canvas_binding_services().dispose_handle != nullptr)
    canvas_binding_services().dispose_handle(document->paper_handle);
  document->paper_handle = handle;
}

canvas* duplicate_picture(canvas* document) {
  CanvasBindingServices& s = canvas_binding_services();
  if (document == nullptr || s.write_native_document == nullptr ||
      s.read_native_document == nullptr)
    return nullptr;
  std::vector<uint8_t> bytes;
  if (!s.write_native_document(document, &bytes)) return nullptr;
  return s.read_native_document(bytes);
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

void close_undo_group(canvas* document, bool commit) {
  if (document == nullptr || document->undo_group_depth <= 0) return;
  document->undo_group_depth = static_cast<int16_t>(document->undo_group_depth - 1);
  if (document->undo_group_depth != 0) return;
  auto* record = static_cast<UndoGroupRecord*>(document->undo_group);
  document->undo_group = nullptr;
  document->undo_head = &document->undo_list;
  document->redo_head = &document->redo_list;
  if (record != nullptr && record->group != nullptr) {
    if (commit) {
      list_insert_after(&document->undo_list, &record->group->link);
      publish_undo_state();
    } else {
      // Abandoned: the group and every tile saved in it go now.
      delete_undo_entry(record->group);
    }
  }
  delete record;
}

ListLinks* current_undo_list(canvas* document) {
  auto* record = static_cast<UndoGroupRecord*>(document->undo_group);
  if (document->undo_group_depth > 0 && record != nullptr && record->group != nullptr)
    return &record->group->members;
  return &document->undo_list;
}

ListLinks* current_redo_list(canvas* document) {
  auto* record = static_cast<UndoGroupRecord*>(document->undo_group);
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

void install_canvas_binding_services() {
  undo_services().model.open_numbered_undo_group = open_numbered;
  undo_services().model.close_undo_group = close_undo_group;
}
