#include "app/document/selection/MarqueeOutline.h"

#include <algorithm>
#include <new>
#include <vector>

#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"
#include "app/services/Progress.h"
#include "app/services/StringTables.h"
#include "rip/PicDB.h"
#include "rip/Tiles.h"

namespace {

// The progress caption of the outline (string table 1).
constexpr int16_t kStringTracingSelection = 295;

bool g_view_marquee_built = false;
int32_t g_block_limit = -1;

void ensure_list(ListLinks* l) {
  if (l->next == nullptr && l->previous == nullptr) list_init(l);
}

void ensure_lists(canvas* c) {
  ensure_list(&c->marquee_blocks);
  ensure_list(&c->marquee_free);
  ensure_list(&c->marquee_outline);
}

// A block is reserved in the tile store's budget before it is made, so the
// outline of a busy mask gives way to tiles rather than growing past it.
bool grow_pool(canvas* c) {
  if (g_block_limit == 0) return false;
  if (!EnsureTileMemory(GetTileManager(), int64_t(sizeof(marquee_segment_block)))) return false;
  auto* block = new (std::nothrow) marquee_segment_block();
  if (block == nullptr) return false;
  if (g_block_limit > 0) --g_block_limit;
  list_insert_after(c->marquee_blocks.previous, block);
  for (marquee_segment& s : block->segments) {
    s.block = block;
    list_insert_after(c->marquee_free.previous, &s);
  }
  return true;
}

// The free-list head points into freed blocks once they are gone: both
// lists are made empty again, or the next release or draw would walk them.
void free_all_blocks(canvas* c) {
  if (c->marquee_blocks.next != nullptr) {
    while (!list_is_empty(&c->marquee_blocks)) {
      auto* block = static_cast<marquee_segment_block*>(c->marquee_blocks.next);
      list_remove(block);
      delete block;
    }
  }
}

bool add_segment(canvas* c, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  ListLinks* outline = &c->marquee_outline;
  if (y1 == y2 && !list_is_empty(outline)) {
    marquee_segment* last = marquee_segment_of(outline->previous);
    if (last->y1 == last->y2 && last->y2 == y1 && last->x2 == x1) {
      last->x2 = x2;
      return true;
    }
  }
  if (list_is_empty(&c->marquee_free) && !grow_pool(c)) return false;
  marquee_segment* s = marquee_segment_of(c->marquee_free.next);
  list_remove(s);
  ++s->block->in_use;
  s->x1 = x1;
  s->y1 = y1;
  s->x2 = x2;
  s->y2 = y2;
  list_insert_after(outline->previous, s);
  return true;
}

constexpr int32_t kHalf = 0x8000;

// The pixels of a 2 x 2 cell that are inside, as the bits of its case.
enum CellCorner : int {
  kLowerRight = 1,
  kLowerLeft = 2,
  kUpperRight = 4,
  kUpperLeft = 8,
  kAllCorners = 15,
};

// The segments of one cell whose centre is the pixel corner (mx, my). A
// case and its complement draw the same border.
bool add_cell(canvas* c, int cell, int32_t mx, int32_t my) {
  const int32_t tx = mx, ty = my - kHalf, lx = mx - kHalf, ly = my, rx = mx + kHalf, ry = my,
                bx = mx, by = my + kHalf;
  const int key = (cell & kUpperLeft) ? kAllCorners ^ cell : cell;
  switch (key) {
    case kLowerRight:
      return add_segment(c, mx, my, rx, ry) && add_segment(c, mx, my, bx, by);
    case kLowerLeft:
      return add_segment(c, lx, ly, mx, my) && add_segment(c, mx, my, bx, by);
    case kLowerLeft | kLowerRight:
      return add_segment(c, lx, ly, rx, ry);
    case kUpperRight:
      return add_segment(c, tx, ty, mx, my) && add_segment(c, mx, my, rx, ry);
    case kUpperRight | kLowerRight:
      return add_segment(c, tx, ty, bx, by);
    case kUpperRight | kLowerLeft:
      // The two diagonal pixels meet at the corner: both lines cross it.
      return add_segment(c, tx, ty, bx, by) && add_segment(c, lx, ly, rx, ry);
    case kUpperRight | kLowerLeft | kLowerRight:
      return add_segment(c, tx, ty, mx, my) && add_segment(c, lx, ly, mx, my);
    default:
      return true;
  }
}

}  // namespace

void init_marquee_lists(canvas* c) {
  if (c == nullptr) return;
  list_init(&c->marquee_blocks);
  list_init(&c->marquee_free);
  list_init(&c->marquee_outline);
}

void free_marquee_outline(canvas* c) {
  if (c == nullptr) return;
  free_all_blocks(c);
  c->marquee_blocks = ListLinks{nullptr, nullptr};
  c->marquee_free = ListLinks{nullptr, nullptr};
  c->marquee_outline = ListLinks{nullptr, nullptr};
}

void release_marquee_outline(canvas* c) {
  if (c == nullptr) return;
  ensure_lists(c);
  while (!list_is_empty(&c->marquee_outline)) {
    marquee_segment* s = marquee_segment_of(c->marquee_outline.next);
    list_remove(s);
    list_insert_after(c->marquee_free.previous, s);
    marquee_segment_block* block = s->block;
    if (--block->in_use > 0) continue;
    for (marquee_segment& each : block->segments) list_remove(&each);
    list_remove(block);
    delete block;
  }
}

QDRect compute_marquee_outline(canvas* c, const QDRect& rect, Status* failure) {
  const QDRect none{0, 0, 0, 0};
  if (c == nullptr) return none;
  ensure_lists(c);
  TilePicture* plane = c->colour_plane.GetPicture();
  const QDRect r{std::max<int16_t>(rect.top, 0), std::max<int16_t>(rect.left, 0),
                 std::min(rect.bottom, c->height), std::min(rect.right, c->width)};
  if (plane == nullptr || r.bottom <= r.top || r.right <= r.left) return none;
  const int32_t w = r.right - r.left;
  // Inside flags of the row above and of this row, one column either side
  // standing for the outside of r.
  std::vector<uint8_t> above(size_t(w) + 2, 0), here(size_t(w) + 2, 0);
  std::vector<uint32_t> pixels(static_cast<size_t>(w));
  int32_t top = -1, bottom = -1, left = INT32_MAX, right = -1;
  // Progress once per row; a cancel does not stop the outline, which the
  // selection needs whole.
  TVXStringUTF8 caption;
  if (!localized_string(1, kStringTracingSelection, &caption)) caption = "Tracing the selection";
  begin_progress(caption);
  const float step = 1.0f / float(r.bottom - r.top);
  for (int32_t row = r.top; row <= r.bottom; ++row) {
    if (row < r.bottom) update_progress(float(row - r.top) * step, true);
    std::fill(here.begin(), here.end(), 0);
    if (row < r.bottom) {
      if (!GetPictureRow(plane, int16_t(row), r.left, int16_t(w), pixels.data()))
        std::fill(pixels.begin(), pixels.end(), 0xFF000000u);
      for (int32_t i = 0; i < w; ++i) {
        const uint32_t mask = pixels[size_t(i)] >> 24;
        here[size_t(i) + 1] = mask < 128 ? 1 : 0;
        if (mask == 255) continue;
        if (top < 0) top = row;
        bottom = row;
        left = std::min(left, r.left + i);
        right = std::max(right, r.left + i);
      }
    }
    for (int32_t i = 0; i <= w; ++i) {
      const int cell = (above[size_t(i)] << 3) | (above[size_t(i) + 1] << 2) |
                       (here[size_t(i)] << 1) | here[size_t(i) + 1];
      if (cell == 0 || cell == kAllCorners) continue;
      if (!add_cell(c, cell, (r.left + i) << 16, row << 16)) {
        end_progress();
        free_all_blocks(c);
        init_marquee_lists(c);
        if (failure != nullptr) *failure = Status::alert(kAlertOutOfMemory);
        invalidate_view_marquee();
        return none;
      }
    }
    std::swap(above, here);
  }
  end_progress();
  invalidate_view_marquee();
  if (top < 0) return none;
  return QDRect{int16_t(top), int16_t(left), int16_t(std::min<int32_t>(bottom + 1, r.bottom)),
                int16_t(std::min<int32_t>(right + 1, r.right))};
}

namespace marquee_outline_detail {

int32_t moved(int32_t coordinate, int64_t by) {
  return int32_t(std::clamp<int64_t>(int64_t{coordinate} + by, INT32_MIN, INT32_MAX));
}

}  // namespace marquee_outline_detail

void offset_marquee_outline(canvas* c, int32_t dx, int32_t dy) {
  using marquee_outline_detail::moved;
  if (c == nullptr || c->marquee_outline.next == nullptr || list_is_empty(&c->marquee_outline))
    return;
  const int64_t h = int64_t{dx} * 65536;
  const int64_t v = int64_t{dy} * 65536;
  for (ListLinks* l = c->marquee_outline.next; l != &c->marquee_outline; l = l->next) {
    marquee_segment* s = marquee_segment_of(l);
    s->x1 = moved(s->x1, h);
    s->x2 = moved(s->x2, h);
    s->y1 = moved(s->y1, v);
    s->y2 = moved(s->y2, v);
  }
  c->marquee_drawn = 0;
  invalidate_view_marquee();
}

int32_t marquee_segment_count(const canvas* c) {
  if (c == nullptr || c->marquee_outline.next == nullptr) return 0;
  return list_count(&c->marquee_outline);
}

int32_t marquee_block_count(const canvas* c) {
  if (c == nullptr || c->marquee_blocks.next == nullptr) return 0;
  return list_count(&c->marquee_blocks);
}

void invalidate_view_marquee() {
  g_view_marquee_built = false;
}
bool view_marquee_built() {
  return g_view_marquee_built;
}
void set_view_marquee_built(bool built) {
  g_view_marquee_built = built;
}

void set_marquee_block_limit_for_tests(int32_t blocks) {
  g_block_limit = blocks;
}
void reset_marquee_outline_for_tests() {
  g_view_marquee_built = false;
  g_block_limit = -1;
}
