#include "app/document/model/Annotations.h"

#include <cstring>
#include <new>
#include <string>

#include "app/document/model/Floater.h"
#include "platform/os/endian.h"
#include "platform/os/text.h"

namespace annotations_state {

struct State {
  bool shown = true;
  SelectedAnnotation selected;
};

State& state() {
  static State s;
  return s;
}

}  // namespace annotations_state

PictureAnnotation* annotation_init() {
  auto* a = new (std::nothrow) PictureAnnotation();
  if (a != nullptr) list_init(&a->link);
  return a;
}

void destroy_annotation(PictureAnnotation* a) {
  if (a == nullptr) return;
  if (a->link.next != nullptr && a->link.next != &a->link) list_remove(&a->link);
  SelectedAnnotation& s = annotations_state::state().selected;
  if (s.annotation == a) s = {};
  delete a;
}

bool copy_annotations(picture* destination, const picture* source) {
  if (destination == nullptr || source == nullptr) return true;
  const ListLinks* head = &source->annotations;
  if (head->next == nullptr) return true;
  for (const ListLinks* l = head->next; l != head; l = l->next) {
    const auto* from = reinterpret_cast<const PictureAnnotation*>(l);
    PictureAnnotation* a = annotation_init();
    if (a == nullptr) return false;
    a->rect = from->rect;
    a->text = from->text;
    add_annotation(destination, a);
  }
  return true;
}

bool copy_annotation_list(ListLinks* to, const ListLinks* from) {
  for (const ListLinks* l = from->next; l != nullptr && l != from; l = l->next) {
    const auto* a = reinterpret_cast<const PictureAnnotation*>(l);
    auto* copy = new (std::nothrow) PictureAnnotation;
    if (copy == nullptr) return false;
    copy->rect = a->rect;
    copy->text = a->text;
    list_insert_after(to->previous, &copy->link);
  }
  return true;
}

namespace {

template <class Fn>
void for_each_annotation(picture* host, Fn&& fn) {
  ListLinks* head = &host->annotations;
  if (head->next == nullptr) return;
  for (ListLinks* l = head->next; l != head; l = l->next)
    fn(*reinterpret_cast<PictureAnnotation*>(l));
}

int16_t scaled(int32_t value, int32_t old_size, int32_t new_size) {
  return int16_t((int64_t(old_size) / 2 + int64_t(new_size) * value) / old_size);
}

}  // namespace

void scale_annotations(picture* host, int32_t old_height, int32_t old_width, int32_t new_height,
                       int32_t new_width) {
  if (host == nullptr || old_height == 0 || old_width == 0) return;
  for_each_annotation(host, [&](PictureAnnotation& a) {
    a.rect.top = scaled(a.rect.top, old_height, new_height);
    a.rect.bottom = scaled(a.rect.bottom, old_height, new_height);
    a.rect.left = scaled(a.rect.left, old_width, new_width);
    a.rect.right = scaled(a.rect.right, old_width, new_width);
  });
}

void offset_annotations(picture* host, int16_t dh, int16_t dv) {
  if (host == nullptr) return;
  for_each_annotation(host, [&](PictureAnnotation& a) {
    a.rect.left = int16_t(a.rect.left + dh);
    a.rect.right = int16_t(a.rect.right + dh);
    a.rect.top = int16_t(a.rect.top + dv);
    a.rect.bottom = int16_t(a.rect.bottom + dv);
  });
}

std::vector<uint8_t> pack_annotation_records(const picture* host) {
  std::vector<uint8_t> out;
  if (host == nullptr) return out;
  for_each_annotation(const_cast<picture*>(host), [&](PictureAnnotation& a) {
    uint8_t r[kAnnotationRecordBytes] = {};
    bw::platform::StoreBE16(r, uint16_t(a.rect.top));
    bw::platform::StoreBE16(r + 2, uint16_t(a.rect.left));
    bw::platform::StoreBE16(r + 4, uint16_t(a.rect.bottom));
    bw::platform::StoreBE16(r + 6, uint16_t(a.rect.right));
    const std::string text =
        bw::platform::DecomposedUTF8Within(a.text.UTF8CString(), kAnnotationTextBytes - 1);
    std::memcpy(r + 8, text.data(), text.size());
    out.insert(out.end(), r, r + kAnnotationRecordBytes);
  });
  return out;
}

std::vector<uint8_t> pack_annotation_texts(const picture* host) {
  std::vector<uint8_t> out;
  if (host == nullptr) return out;
  for_each_annotation(const_cast<picture*>(host), [&](PictureAnnotation& a) {
    const char* utf8 = a.text.UTF8CString();
    out.insert(out.end(), utf8, utf8 + std::strlen(utf8) + 1);
  });
  return out;
}

bool unpack_annotations(picture* host, const uint8_t* records, size_t records_size,
                        const uint8_t* texts, size_t texts_size) {
  if (host == nullptr || records == nullptr) return true;
  size_t text_at = 0;
  for (size_t at = 0; at + kAnnotationRecordBytes <= records_size; at += kAnnotationRecordBytes) {
    const uint8_t* r = records + at;
    PictureAnnotation* a = annotation_init();
    if (a == nullptr) return false;
    a->rect =
        QDRect{int16_t(bw::platform::LoadBE16(r)), int16_t(bw::platform::LoadBE16(r + 2)),
               int16_t(bw::platform::LoadBE16(r + 4)), int16_t(bw::platform::LoadBE16(r + 6))};
    // A damaged field may lack its NUL: never read past the record.
    const auto* field = reinterpret_cast<const char*>(r + 8);
    a->text.SetUTF8(std::string(field, strnlen(field, kAnnotationTextBytes)).c_str());
    if (texts != nullptr && text_at < texts_size) {
      const auto* start = reinterpret_cast<const char*>(texts + text_at);
      const size_t length = strnlen(start, texts_size - text_at);
      if (length > 0) a->text.SetUTF8(std::string(start, length).c_str());
      text_at += length + 1;
    }
    add_annotation(host, a);
  }
  return true;
}

bool has_annotations(picture* p) {
  if (p == nullptr || (p->kind != kFloaterPixel && p->kind != kFloaterGroup)) return false;
  bool found = false;
  for_each_annotation_host(p, [&](picture* host) {
    if (host->annotations.next != nullptr && !list_is_empty(&host->annotations)) found = true;
  });
  return found;
}

QDPoint annotation_host_origin(const picture* host) {
  if (host == nullptr || dynamic_cast<const canvas*>(host) != nullptr) return QDPoint{0, 0};
  return QDPoint{host->origin_v, host->origin_h};
}

QDRect annotation_label_rect(int32_t w, QDPoint source, QDPoint destination) {
  const int32_t dh = destination.h - source.h, dv = destination.v - source.v;
  int32_t top = 0, left = 0;
  if ((dh < 0 ? -dh : dh) > (dv < 0 ? -dv : dv)) {
    top = destination.v - 9;
    left = dh > 0 ? destination.h : destination.h - w - 4;
  } else {
    left = destination.h - w / 2 - 2;
    top = dv > 0 ? destination.v + 2 : destination.v - 14;
  }
  return QDRect{int16_t(top), int16_t(left), int16_t(top + 12), int16_t(left + w + 4)};
}

bool& annotations_shown() {
  return annotations_state::state().shown;
}

SelectedAnnotation& selected_annotation() {
  return annotations_state::state().selected;
}

void forget_selected_annotation_in(picture* p) {
  SelectedAnnotation& s = annotations_state::state().selected;
  if (s.host == nullptr || p == nullptr) return;
  for_each_annotation_host(p, [&](picture* host) {
    if (host == s.host) s = {};
  });
}

void reset_annotations_for_tests() {
  annotations_state::state() = {};
}
