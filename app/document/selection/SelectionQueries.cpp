#include "app/document/selection/SelectionQueries.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "app/document/model/Picture.h"
#include "app/document/selection/Frisket.h"
#include "app/document/selection/SelectionState.h"

namespace {

int16_t query_clamp16(double v) {
  return static_cast<int16_t>(std::clamp(v, -32768.0, 32767.0));
}

QDRect query_clip(QDRect r, const canvas* document) {
  r.top = std::max<int16_t>(r.top, 0);
  r.left = std::max<int16_t>(r.left, 0);
  r.bottom = std::min(r.bottom, document->height);
  r.right = std::min(r.right, document->width);
  if (r.bottom < r.top) r.bottom = r.top;
  if (r.right < r.left) r.right = r.left;
  return r;
}

}  // namespace

bool frisket_in_selection(const frisket* f) {
  if (f->flags & kFrisketSelected) return true;
  if (!f->group) return false;
  for (const ListLinks* l = f->children.next; l != &f->children; l = l->next)
    if (frisket_in_selection(frisket_of(l))) return true;
  return false;
}

bool document_has_active_selection(const canvas* document, bool* floating) {
  if (floating != nullptr) *floating = false;
  return has_active_selection(document, nullptr);
}

QDRect document_selection_bounds(canvas* document) {
  if (document == nullptr) return QDRect{0, 0, 0, 0};
  const QDRect whole{0, 0, document->height, document->width};
  bool is_rect = false;
  if (!has_active_selection(document, &is_rect)) return whole;
  if (is_rect) return query_clip(document->target_rect, document);
  if (document->has_marquee != 0) return query_clip(document->marquee_rect, document);
  // The selected friskets' bounds (16.16 left, top, right, bottom), whole
  // pixels outwards.
  double left = 0, top = 0, right = 0, bottom = 0;
  bool any = false;
  for (ListLinks* l = document->friskets.next; l != &document->friskets; l = l->next) {
    frisket* f = frisket_of(l);
    if (!frisket_in_selection(f) || compute_frisket_bounds(f)) continue;
    const double b[4] = {f->bounds[0] / 65536.0, f->bounds[1] / 65536.0, f->bounds[2] / 65536.0,
                         f->bounds[3] / 65536.0};
    left = any ? std::min(left, b[0]) : b[0];
    top = any ? std::min(top, b[1]) : b[1];
    right = any ? std::max(right, b[2]) : b[2];
    bottom = any ? std::max(bottom, b[3]) : b[3];
    any = true;
  }
  if (!any) return whole;
  return query_clip(QDRect{query_clamp16(std::floor(top)), query_clamp16(std::floor(left)),
                           query_clamp16(std::ceil(bottom)), query_clamp16(std::ceil(right))},
                    document);
}

bool has_current_layer(const canvas* document) {
  return document != nullptr && document->current_floater != nullptr;
}
