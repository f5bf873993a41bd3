// Small floater trees for the document tests.
#pragma once

#include <string>
#include <vector>

#include "app/document/DocumentServices.h"
#include "app/document/Floater.h"
#include "app/document/Picture.h"

namespace doctest {

inline void set_bounds(cruiser* f, int top, int left, int bottom, int right) {
  f->bounds = QDRect{static_cast<int16_t>(top), static_cast<int16_t>(left),
                     static_cast<int16_t>(bottom), static_cast<int16_t>(right)};
}

inline layer* add_layer(cruiser_group* parent, const char* name, bool selected = false) {
  auto* l = new layer();
  l->name = name;
  l->selected = selected ? 1 : 0;
  append_child(parent, l);
  return l;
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
  auto* s = new shape();
  s->name = name;
  s->selected = selected ? 1 : 0;
  append_child(parent, s);
  return s;
}

inline text_cruiser* add_text(cruiser_group* parent, const char* name, bool selected = false) {
  auto* t = new text_cruiser();
  t->name = name;
  t->selected = selected ? 1 : 0;
  append_child(parent, t);
  return t;
}

inline std::string names(const std::vector<cruiser*>& v) {
  std::string s;
  for (cruiser* f : v) {
    if (!s.empty()) s += ",";
    s += f->name.ToStdString();
  }
  return s;
}

// A document made current for the test's duration, with services reset.
class Document {
 public:
  Document() {
    reset_document_services();
    doc = new canvas();
    doc->is_document = 1;
    doc->height = 100;
    doc->width = 100;
    set_current_picture(doc);
  }
  ~Document() {
    release_picture(doc);
    set_current_picture(nullptr);
    reset_document_services();
  }
  canvas* doc;
};

}  // namespace doctest
