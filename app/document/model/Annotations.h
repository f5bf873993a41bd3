// Colour annotations as data: a line from a source point to a destination
// point with a label at the destination end, held by the canvas or an
// image layer (PictureAnnotation, Picture.h; its rect is {source v,
// source h, destination v, destination h} in the host's coordinates, a
// layer's being canvas coordinates minus its origin).
//
// Here are what the document's other areas call as plain data operations:
// copying, moving and scaling with the host, the packed forms the native
// document stores, the walks over a host and its image-layer children, the
// label's rectangle and the two pieces of session state (whether views show
// annotations, and the one the Annotate dialog has selected). The label is
// named, drawn and edited by the annotation command. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/document/model/Picture.h"
#include "rip/GeometryTypes.h"

inline constexpr size_t kAnnotationRecordBytes = 40;
inline constexpr size_t kAnnotationTextBytes = 32;  // 31 bytes and the NUL

// A new unlinked record (zero points, empty text), or null when memory runs
// out.
PictureAnnotation* annotation_init();
// Unlinks the record and frees it.
void destroy_annotation(PictureAnnotation* a);

// The destination gets a copy of every annotation of the source, appended;
// false when memory ran out (the copies made so far stay).
bool copy_annotations(picture* destination, const picture* source);
// h := (old width / 2 + new width x h) / old width and the same for v with
// the heights (integer arithmetic, truncating); nothing for a zero old size.
void scale_annotations(picture* host, int32_t old_height, int32_t old_width, int32_t new_height,
                       int32_t new_width);
void offset_annotations(picture* host, int16_t dh, int16_t dv);
// Appends a copy of every record of the list `from` to the list `to` (an
// undo step's own list, say); false when memory ran out (the copies made so
// far stay, owned by `to`).
bool copy_annotation_list(ListLinks* to, const ListLinks* from);

// 'ANNO' in file order: 40 bytes per annotation, the four points as
// big-endian int16 (source v, source h, destination v, destination h), then
// the text's decomposed UTF-8 cut on a character boundary to 31 bytes and
// NUL-filled. 'ANOU': every full text as UTF-8 and one NUL, in the same
// order. Both empty for a host without annotations.
std::vector<uint8_t> pack_annotation_records(const picture* host);
std::vector<uint8_t> pack_annotation_texts(const picture* host);
// Appends one annotation per whole 40-byte record (a short tail is
// ignored); the record's text is replaced by the next non-empty 'ANOU'
// string when texts are given (each record consumes one, a missing one
// keeps the record's). False when memory ran out (the records before stay).
bool unpack_annotations(picture* host, const uint8_t* records, size_t records_size,
                        const uint8_t* texts, size_t texts_size);

// The host, then its image-layer children, depth first.
template <class Fn>
void for_each_annotation_host(picture* host, Fn&& fn) {
  fn(host);
  ListLinks* head = child_list(host);
  if (head == nullptr || head->next == nullptr) return;
  for (ListLinks* l = head->next; l != head; l = l->next) {
    cruiser* child = floater_of(l);
    if (child->kind != kFloaterPixel) continue;
    if (auto* p = dynamic_cast<picture*>(child)) for_each_annotation_host(p, fn);
  }
}
// True when the picture (an image layer, the canvas or a group) or one of
// its image-layer children holds an annotation.
bool has_annotations(picture* p);
// The host's origin in canvas pixels: a layer's (h, v), (0, 0) for the canvas.
QDPoint annotation_host_origin(const picture* host);

// The label's rectangle from the text width and the two points (view
// pixels): right of the destination for a line going right, left for one
// going left, below for a mostly downward line, above for a mostly upward
// one; 12 pixels high and width + 4 wide.
QDRect annotation_label_rect(int32_t text_width, QDPoint source, QDPoint destination);

// Whether document views draw annotations (set at start).
bool& annotations_shown();
// The annotation the Annotate dialog selected and its host (both null when
// none).
struct SelectedAnnotation {
  PictureAnnotation* annotation = nullptr;
  picture* host = nullptr;
};
SelectedAnnotation& selected_annotation();
// Forgets the selection when it lies in the picture or its layers (the
// picture is going).
void forget_selected_annotation_in(picture* p);

void reset_annotations_for_tests();
