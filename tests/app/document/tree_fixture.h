// Small floater trees for the document tests.
#pragma once

#include <string>
#include <vector>

#include "app/document/document_wiring.h"
#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/seam_fixture.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/undo/UndoEntry.h"

namespace doctest {

inline void set_bounds(cruiser* f, int top, int left, int bottom, int right) {
  f->bounds = QDRect{static_cast<int16_t>(top), static_cast<int16_t>(left),
                     static_cast<int16_t>(bottom), static_cast<int16_t>(right)};
}

// A new item of kind T named `name`, appended to `parent`'s children.
template <class T>
T* add_item(cruiser_group* parent, const char* name, bool selected) {
  auto* item = new T();
  item->name = name;
  item->selected = selected ? 1 : 0;
  append_child(parent, item);
  return item;
}

inline layer* add_layer(cruiser_group* parent, const char* name, bool selected = false) {
  return add_item<layer>(parent, name, selected);
}

inline cruiser_group* add_group(cruiser_group* parent, const char* name, bool expanded,
                                bool selected = false) {
  auto* g = new cruiser_group();
  g->kind = kFloaterGroup;
  g->name = name;
  g->expanded = expanded ? 1 : 0;
  g->selected = selected ? 1 : 0;
  append_child(parent, g);
  return g;
}

inline shape* add_shape(cruiser_group* parent, const char* name, bool selected = false) {
  return add_item<shape>(parent, name, selected);
}

inline text_cruiser* add_text(cruiser_group* parent, const char* name, bool selected = false) {
  return add_item<text_cruiser>(parent, name, selected);
}

// The children of `c`, in list order.
inline std::vector<cruiser*> children(cruiser* c) {
  std::vector<cruiser*> out;
  ListLinks* head = child_list(c);
  for (cruiser* f = first_child(c); f != nullptr; f = next_floater(f, head)) out.push_back(f);
  return out;
}

inline std::string names(const std::vector<cruiser*>& v) {
  std::string s;
  for (cruiser* f : v) {
    if (!s.empty()) s += ",";
    s += f->name.ToStdString();
  }
  return s;
}

// The entries of the document's undo list, oldest first.
inline std::vector<undo_stack_entry*> undo_entries(canvas* c) {
  std::vector<undo_stack_entry*> out;
  for (ListLinks* l = c->undo_list.previous; l != nullptr && l != &c->undo_list; l = l->previous)
    out.push_back(
        dynamic_cast<undo_stack_entry*>(static_cast<base_undo_stack_entry*>(queue_of(l))));
  return out;
}

// An undo entry that does nothing, for fakes of the undo pushes.
struct inert_undo_entry : undo_stack_entry {
  void undo() override {}
  void redo() override {}
  void close() override {}
  void exchange() override {}
};

// Sends every script field the document writes to the end of `*bytes`.
inline void record_script_into(std::vector<uint8_t>* bytes) {
  static std::vector<uint8_t>* target = nullptr;
  target = bytes;
  install_seam_member(&DocumentScriptServices::write_script_field,
                      [](const void* data, int32_t size, int16_t) {
                        const auto* p = static_cast<const uint8_t*>(data);
                        target->insert(target->end(), p, p + size);
                      });
}

// A document made current for the test's duration, with services reset.
class Document {
 public:
  Document() {
    reset_document_seams_for_tests();
    doc = new canvas();
    doc->is_document = 1;
    doc->height = 100;
    doc->width = 100;
    set_current_picture(doc);
  }
  ~Document() {
    release_picture(doc);
    set_current_picture(nullptr);
    reset_document_seams_for_tests();
  }
  canvas* doc;
};

}  // namespace doctest
