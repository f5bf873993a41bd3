#include "app/tools/FillRegion.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "app/services/InterfaceState.h"
#include "app/services/Progress.h"
#include "app/services/StringTables.h"
#include "platform/os/clock.h"
#include "rip/PackedColour.h"
#include "rip/SeedFill.h"
#include "rip/Tiles.h"

namespace Quarn::Brushwerk::Tools {

int32_t colour_distance(uint32_t a, uint32_t b) {
  auto channel = [](uint32_t v, int shift) { return int32_t((v >> shift) & 0xFF); };
  return (std::abs(channel(a, 16) - channel(b, 16)) + std::abs(channel(a, 8) - channel(b, 8)) +
          std::abs(channel(a, 0) - channel(b, 0))) /
         3;
}

int32_t transparency_distance(uint32_t a, uint32_t b) {
  return std::abs(int32_t(a >> 24) - int32_t(b >> 24));
}

namespace fill_region_file {

struct TransparencyMap {
  bool dirty = true;
  uint32_t entries[256] = {};
};
TransparencyMap& transparency_map() {
  static TransparencyMap map;
  return map;
}

}  // namespace fill_region_file

const uint32_t* transparency_map_table() {
  fill_region_file::TransparencyMap& map = fill_region_file::transparency_map();
  if (map.dirty) {
    map.dirty = false;
    uint32_t group[4] = {0xFF000000u, 0xFE000000u, 0xFD000000u, 0xFC000000u};
    for (size_t at = 0; at < 256; at += 4)
      for (uint32_t& lane : group) {
        map.entries[at + size_t(&lane - group)] = lane;
        lane -= 0x04000000u;
      }
    map.entries[0] = 0x808080u;
  }
  return map.entries;
}

void mark_transparency_map_dirty() {
  fill_region_file::transparency_map().dirty = true;
}

uint32_t transparency_map_entry(uint8_t top_byte) {
  return transparency_map_table()[top_byte];
}

uint8_t colour_luminance(uint32_t colour) {
  const uint32_t r = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, b = colour & 0xFF;
  return static_cast<uint8_t>((30 * r + 59 * g + 11 * b + 50) / 100);
}

bool bitmap_bit_set(const uint8_t* row, int32_t x) {
  return (row[x >> 3] & (0x80 >> (x & 7))) != 0;
}

bool FillRegion::allocate(const FillTarget& target) {
  release();
  if (target.width <= 0 || target.height <= 0 || target.read_colour == nullptr) return false;
  if (target.channel_target && target.read_channel == nullptr) return false;
  target_ = target;
  row_bytes_ = (size_t(target.width) + 7) / 8;
  // The tile store gives memory back first: a large picture's bitmap is
  // tens of megabytes.
  EnsureTileMemory(GetTileManager(), int64_t(row_bytes_) * target.height);
  bitmap_.reset(new (std::nothrow) uint8_t[row_bytes_ * size_t(target.height)]());
  if (!bitmap_) {
    row_bytes_ = 0;
    return false;
  }
  return true;
}

void FillRegion::release() {
  bitmap_.reset();
  blocks_.clear();
  depth_ = 0;
  row_bytes_ = 0;
}

bool FillRegion::marked(int32_t x, int32_t y) const {
  return bitmap_bit_set(row(y), x);
}

void FillRegion::mark(int32_t x, int32_t y) {
  bitmap_[size_t(y) * row_bytes_ + size_t(x >> 3)] |= uint8_t(0x80 >> (x & 7));
  bounds_.top = std::min(bounds_.top, y);
  bounds_.left = std::min(bounds_.left, x);
  bounds_.bottom = std::max(bounds_.bottom, y + 1);
  bounds_.right = std::max(bounds_.right, x + 1);
}

uint32_t FillRegion::read(int32_t x, int32_t y, bool colour) const {
  if (target_.channel_target && !colour) return target_.read_channel(target_.context, x, y);
  uint32_t p = target_.read_colour(target_.context, x, y);
  if (target_.transparent_seed && !target_.channel_target) p = transparency_map_entry(p >> 24);
  return p;
}

bool FillRegion::inside(int32_t x, int32_t y) const {
  if (marked(x, y)) return false;
  switch (match_.kind) {
    case FillMatchKind::kExact: {
      const uint32_t p = read(x, y, false);
      return target_.channel_target ? p == seed_colour_ : (p & 0xFFFFFF) == seed_colour_;
    }
    case FillMatchKind::kColourRange:
      return !target_.channel_target && target_.colour_in_range != nullptr &&
             target_.colour_in_range(target_.context, read(x, y, true));
    case FillMatchKind::kThreshold:
      return (read(x, y, true) >> 24) > match_.threshold;
    case FillMatchKind::kSameTopByte:
      return (read(x, y, true) >> 24) == seed_top_byte_ >> 24;
    case FillMatchKind::kDistance: {
      const uint32_t p = read(x, y, false);
      return target_.channel_target ? transparency_distance(p, seed_colour_) <= match_.limit
                                    : colour_distance(p, seed_colour_) <= match_.limit;
    }
  }
  return false;
}

void FillRegion::set_up_seed(int32_t x, int32_t y, const FillMatch& match) {
  match_ = match;
  // A limit rectangle from a script may reach beyond the target: the search
  // never reads or marks outside it.
  FillRect& l = match_.limit_rect;
  l.top = std::clamp(l.top, 0, target_.height);
  l.bottom = std::clamp(l.bottom, l.top, target_.height);
  l.left = std::clamp(l.left, 0, target_.width);
  l.right = std::clamp(l.right, l.left, target_.width);
  const bool seed_inside = x >= l.left && x < l.right && y >= l.top && y < l.bottom;
  const uint32_t p = seed_inside ? read(x, y, false) : 0;
  seed_colour_ = target_.channel_target ? p : p & 0xFFFFFF;
  seed_top_byte_ = p & 0xFF000000u;
  span_memory_failed_ = false;
  bounds_ = {y, x, y + 1, x + 1};
  callbacks_ = 0;
  depth_ = 0;
  greatest_depth_ = 0;
  blocks_.clear();
  search_start_ = bw::platform::TickCount();
  progress_shown_ = false;
}

bool FillRegion::cancelled() const {
  return user_cancelled();
}

// A long search shows its progress once, two seconds after it began; the
// answer is the user's cancel.
bool FillRegion::poll_search() {
  if (!progress_shown_ && bw::platform::TickCount() - search_start_ > kSearchProgressTicks) {
    begin_progress(localized_string_or(1, 47, "Filling"));
    progress_shown_ = true;
  }
  return cancelled();
}

void FillRegion::end_search() {
  if (!progress_shown_) return;
  progress_shown_ = false;
  end_progress();
}

int32_t FillRegion::search_by_colour(int32_t x, int32_t y, const FillMatch& match) {
  if (!bitmap_) return -1;
  set_up_seed(x, y, match);
  SeedFillCallbacks cb;
  cb.context = this;
  cb.test = [](void* c, int32_t px, int32_t py) -> int {
    auto* self = static_cast<FillRegion*>(c);
    const FillRect& l = self->match_.limit_rect;
    if (px < l.left || px >= l.right || py < l.top || py >= l.bottom) return 0;
    if (!self->inside(px, py)) return 0;
    self->mark(px, py);
    return 1;
  };
  cb.run = [](void* c, int32_t x0, int32_t x1, int32_t) {
    auto* self = static_cast<FillRegion*>(c);
    // Cancel is asked every 1024 filled pixels.
    const uint32_t before = self->callbacks_;
    self->callbacks_ += uint32_t(x1 - x0 + 1);
    if (before / 1024 != self->callbacks_ / 1024 && self->poll_search()) seed_fill_abort();
  };
  const int32_t result = seed_fill(x, y, cb);
  end_search();
  return result;
}

void FillRegion::push(int32_t l, int32_t r, int32_t pl, int32_t pr, int32_t y, int32_t dy) {
  const size_t block = depth_ / kSpanBlockEntries;
  if (block == blocks_.size()) {
    if (block_limit_ != 0 && blocks_.size() >= block_limit_) {
      span_memory_failed_ = true;  // the entry is dropped; the search goes on
      return;
    }
    EnsureTileMemory(GetTileManager(), int64_t(sizeof(Span) * kSpanBlockEntries));
    std::unique_ptr<Span[]> fresh(new (std::nothrow) Span[kSpanBlockEntries]);
    if (!fresh) {
      span_memory_failed_ = true;
      return;
    }
    blocks_.push_back(std::move(fresh));
  }
  blocks_[block][depth_ % kSpanBlockEntries] = {int16_t(l),  int16_t(r), int16_t(pl),
                                                int16_t(pr), int16_t(y), int16_t(dy)};
  ++depth_;
  greatest_depth_ = std::max(greatest_depth_, depth_);
}

bool FillRegion::pop(Span* out) {
  if (depth_ == 0) return false;
  --depth_;
  *out = blocks_[depth_ / kSpanBlockEntries][depth_ % kSpanBlockEntries];
  // A block other than the first is freed as soon as it empties.
  if (depth_ % kSpanBlockEntries == 0 && depth_ > 0) blocks_.pop_back();
  return true;
}

void FillRegion::push_child_spans(int32_t dy, int32_t pl, int32_t pr, int32_t l, int32_t r,
                                  int32_t y) {
  push(l, r, l - 1, r + 1, y + dy, dy);
  if (r > pr) push(pr + 1, r, l - 1, r + 1, y - dy, -dy);
  if (l < pl) push(l, pl - 1, l - 1, r + 1, y - dy, -dy);
}

void FillRegion::span_fill(int32_t x, int32_t y, const FillMatch& match) {
  if (!bitmap_) return;
  set_up_seed(x, y, match);
  const FillRect& lim = match_.limit_rect;
  if (y < lim.top || y >= lim.bottom || x < lim.left || x >= lim.right) return;
  int32_t r = x - 1;  // nothing marked to the right when the seed itself fails
  for (int32_t i = x; i < lim.right && inside(i, y); ++i) {
    mark(i, y);
    r = i;
  }
  int32_t l = x;
  for (int32_t i = x - 1; i >= lim.left && inside(i, y); --i) {
    mark(i, y);
    l = i;
  }
  if (l > r) return;  // no pixel of the seed's row is in the region
  push(l, r, l, r, y + 1, 1);
  push(l, r, l, r, y - 1, -1);
  uint32_t passes = 0;
  Span s;
  while (pop(&s)) {
    if ((++passes & 4095) == 0 && poll_search()) break;
    if (s.y < lim.top || s.y >= lim.bottom) continue;
    const int32_t sy = s.y;
    bool in_run = false;
    int32_t start = 0;
    if (s.left >= lim.left && s.left < lim.right && inside(s.left, sy)) {
      mark(s.left, sy);
      start = s.left;
      for (int32_t i = s.left - 1; i >= lim.left && inside(i, sy); --i) {
        mark(i, sy);
        start = i;
      }
      in_run = true;
    }
    int32_t i = std::max<int32_t>(s.left + 1, lim.left);
    for (; i < lim.right; ++i) {
      if (in_run) {
        if (inside(i, sy)) {
          mark(i, sy);
        } else {
          push_child_spans(s.dy, s.parent_left, s.parent_right, start, i - 1, sy);
          in_run = false;
        }
      } else {
        if (i > s.right) break;
        if (inside(i, sy)) {
          mark(i, sy);
          start = i;
          in_run = true;
        }
      }
    }
    if (in_run) push_child_spans(s.dy, s.parent_left, s.parent_right, start, lim.right - 1, sy);
  }
  end_search();
  blocks_.clear();
  depth_ = 0;
}

void FillRegion::dilate(const FillRect& requested) {
  if (!bitmap_) return;
  FillRect lim = requested;
  lim.top = std::clamp(lim.top, 0, target_.height);
  lim.bottom = std::clamp(lim.bottom, lim.top, target_.height);
  lim.left = std::clamp(lim.left, 0, target_.width);
  lim.right = std::clamp(lim.right, lim.left, target_.width);
  const size_t n = row_bytes_;
  std::unique_ptr<uint8_t[]> columns(new (std::nothrow) uint8_t[n]());
  std::unique_ptr<uint8_t[]> above(new (std::nothrow) uint8_t[n]());
  std::unique_ptr<uint8_t[]> current(new (std::nothrow) uint8_t[n]());
  std::unique_ptr<uint8_t[]> grown(new (std::nothrow) uint8_t[n]());
  if (!columns || !above || !current || !grown) return;  // nothing changes
  for (int32_t x = lim.left; x < lim.right; ++x)
    columns[size_t(x >> 3)] |= uint8_t(0x80 >> (x & 7));
  auto row_at = [&](int32_t y) { return bitmap_.get() + size_t(y) * n; };
  // `above` holds the row above as it was before this pass; the row above
  // the limit rectangle counts as empty.
  for (int32_t y = lim.top; y < lim.bottom; ++y) {
    std::memcpy(current.get(), row_at(y), n);
    const uint8_t* below = y + 1 < lim.bottom ? row_at(y + 1) : nullptr;
    for (size_t b = 0; b < n; ++b) {
      const uint8_t c = current[b];
      // Pixel x takes its neighbours' bits: x + 1 (the next bit) and x - 1.
      const uint8_t from_right = uint8_t(c << 1) | (b + 1 < n ? current[b + 1] >> 7 : 0);
      const uint8_t from_left = uint8_t(c >> 1) | (b > 0 ? uint8_t(current[b - 1] << 7) : 0);
      uint8_t v = c | from_right | from_left | (y > lim.top ? above[b] : 0);
      if (below != nullptr) v |= below[b];
      grown[b] = v & columns[b];
    }
    std::memcpy(above.get(), current.get(), n);
    std::memcpy(row_at(y), grown.get(), n);
  }
  if (bounds_.top > 1) bounds_.top -= 2;
  if (bounds_.left > 1) bounds_.left -= 2;
  if (bounds_.bottom < target_.height - 1) bounds_.bottom += 2;
  if (bounds_.right < target_.width - 1) bounds_.right += 2;
}

namespace {

// Calls run(x, y, n) for every run of n marked pixels from (x, y) in rows
// top to bottom - 1 and columns left to right - 1 of the region bitmap.
template <typename RowBits, typename Run>
void for_each_marked_run(int32_t top, int32_t bottom, int32_t left, int32_t right, RowBits row_bits,
                         Run run) {
  for (int32_t y = top; y < bottom; ++y) {
    const uint8_t* bits = row_bits(y);
    for (int32_t x = left; x < right;) {
      if (!bitmap_bit_set(bits, x)) {
        ++x;
        continue;
      }
      int32_t end = x;
      while (end + 1 < right && bitmap_bit_set(bits, end + 1)) ++end;
      run(x, y, end - x + 1);
      x = end + 1;
    }
  }
}

}  // namespace

bool FillRegion::fill_hard(const FillRowWriter& w) const {
  if (!bitmap_ || w.source_row == nullptr) return false;
  const auto width = size_t(target_.width);
  std::unique_ptr<uint32_t[]> source(new (std::nothrow) uint32_t[width]);
  std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[width]);
  if (!source || !bytes) return false;
  const int32_t top = std::max(bounds_.top, 0), bottom = std::min(bounds_.bottom, target_.height);
  const int32_t left = std::max(bounds_.left, 0), right = std::min(bounds_.right, target_.width);
  for_each_marked_run(
      top, bottom, left, right, [this](int32_t y) { return row(y); },
      [&](int32_t x, int32_t y, int32_t n) {
        w.source_row(w.context, x, y, n, source.get());
        if (target_.channel_target) {
          for (int32_t i = 0; i < n; ++i) bytes[size_t(i)] = colour_luminance(source[size_t(i)]);
          if (w.write_channel != nullptr) w.write_channel(w.context, x, y, n, bytes.get());
        } else if (target_.transparent_seed) {
          for (int32_t i = 0; i < n; ++i) source[size_t(i)] &= 0x00FFFFFFu;  // opaque
          if (w.write_pixels != nullptr) w.write_pixels(w.context, x, y, n, source.get());
        } else if (w.write_colour != nullptr) {
          w.write_colour(w.context, x, y, n, source.get());
        }
      });
  return true;
}

bool FillRegion::fill_soft(const FillRowWriter& w, int32_t tolerance, int32_t feather,
                           bool antialias) const {
  if (!bitmap_ || w.source_row == nullptr || target_.channel_target) return false;
  const auto width = size_t(target_.width);
  std::unique_ptr<uint32_t[]> source(new (std::nothrow) uint32_t[width]);
  std::unique_ptr<uint32_t[]> pixels(new (std::nothrow) uint32_t[width]);
  if (!source || !pixels) return false;
  tolerance = std::clamp(tolerance, 0, 255);
  feather = std::max(feather, 0);
  const int32_t limit = tolerance + feather;
  const int32_t top = std::max(bounds_.top, 0), bottom = std::min(bounds_.bottom, target_.height);
  const int32_t left = std::max(bounds_.left, 0), right = std::min(bounds_.right, target_.width);
  auto is_marked = [&](int32_t x, int32_t y) {
    return x >= 0 && y >= 0 && x < target_.width && y < target_.height && marked(x, y);
  };
  auto edge_coverage = [&](int32_t d) {
    return std::clamp(256 - (d - tolerance) * 256 / (256 - tolerance), 0, 256);
  };
  for_each_marked_run(
      top, bottom, left, right, [this](int32_t y) { return row(y); },
      [&](int32_t x, int32_t y, int32_t n) {
        w.source_row(w.context, x, y, n, source.get());
        for (int32_t i = 0; i < n; ++i)
          pixels[size_t(i)] = target_.read_colour(target_.context, x + i, y);
        for (int32_t i = 0; i < n; ++i) {
          const int32_t px = x + i;
          const uint32_t p = pixels[size_t(i)];
          const uint32_t s = source[size_t(i)] & 0xFFFFFF;
          const uint32_t seen = target_.transparent_seed ? transparency_map_entry(p >> 24) : p;
          const int32_t d = colour_distance(seen, seed_colour_);
          bool edge = false;
          if (antialias) {
            edge = y == top || y == bottom - 1 || px == left || px == right - 1;
            for (int32_t dy = -1; dy <= 1 && !edge; ++dy)
              for (int32_t dx = -1; dx <= 1 && !edge; ++dx)
                if ((dx != 0 || dy != 0) && !is_marked(px + dx, y + dy)) edge = true;
          }
          int32_t c = 0;
          if (edge || d > limit)
            c = edge_coverage(d);
          else if (d <= tolerance)
            c = 256;
          else
            c = 256 - (d - tolerance) * 256 / feather;
          if (c == 0) continue;
          if (!target_.transparent_seed) {
            uint32_t mixed = p & 0xFF000000u;
            for (int shift = 0; shift <= 16; shift += 8) {
              const uint32_t sc = (s >> shift) & 0xFF, pc = (p >> shift) & 0xFF;
              mixed |= ((sc * uint32_t(c) + pc * uint32_t(256 - c)) >> 8) << shift;
            }
            pixels[size_t(i)] = mixed;
          } else {
            pixels[size_t(i)] = c == 256 ? s : lerp_rgb(p, s, uint16_t((p >> 24) * 257));
          }
        }
        if (target_.transparent_seed) {
          if (w.write_pixels != nullptr) w.write_pixels(w.context, x, y, n, pixels.get());
        } else if (w.write_colour != nullptr) {
          w.write_colour(w.context, x, y, n, pixels.get());
        }
      });
  return true;
}

bool FillRegion::fill_by_threshold(const FillRowWriter& w, bool whole) const {
  if (!bitmap_ || w.source_row == nullptr || target_.channel_target) return false;
  const auto width = size_t(target_.width);
  std::unique_ptr<uint32_t[]> source(new (std::nothrow) uint32_t[width]);
  if (!source) return false;
  const int32_t top = std::max(bounds_.top, 0), bottom = std::min(bounds_.bottom, target_.height);
  const int32_t left = std::max(bounds_.left, 0), right = std::min(bounds_.right, target_.width);
  for_each_marked_run(
      top, bottom, left, right, [this](int32_t y) { return row(y); },
      [&](int32_t x, int32_t y, int32_t n) {
        w.source_row(w.context, x, y, n, source.get());
        for (int32_t i = 0; i < n; ++i) {
          const uint32_t m = target_.read_colour(target_.context, x + i, y) >> 24;
          const uint32_t s = source[size_t(i)] & 0xFFFFFF;
          if (m == 255) {
            source[size_t(i)] = s;
            continue;
          }
          uint32_t scaled = 0;
          for (int shift = 0; shift <= 16; shift += 8)
            scaled |= ((((s >> shift) & 0xFF) * (m * 257)) >> 16) << shift;
          source[size_t(i)] = scaled;
        }
        auto write = whole ? w.write_pixels : w.write_colour;
        if (write != nullptr) write(w.context, x, y, n, source.get());
      });
  return true;
}

void FillRegion::mark_by_colour_range(const FillRect& requested) {
  if (!bitmap_ || target_.colour_in_range == nullptr) return;
  FillRect a = requested;
  a.top = std::clamp(a.top, 0, target_.height);
  a.bottom = std::clamp(a.bottom, a.top, target_.height);
  a.left = std::clamp(a.left, 0, target_.width);
  a.right = std::clamp(a.right, a.left, target_.width);
  bounds_ = {target_.height, target_.width, 0, 0};  // grows with each mark
  for (int32_t y = a.top; y < a.bottom; ++y)
    for (int32_t x = a.left; x < a.right; ++x)
      if (target_.colour_in_range(target_.context, read(x, y, true))) mark(x, y);
  if (bounds_.bottom == 0) bounds_ = {a.top, a.left, a.top, a.left};  // nothing marked
}

bool FillRegion::apply_to_selection(const FillSelectionWriter& w) const {
  if (!bitmap_ || w.selection_value == nullptr || w.write_mask == nullptr) return false;
  std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[size_t(target_.width)]);
  if (!bytes) return false;
  const int32_t top = std::max(bounds_.top, 0), bottom = std::min(bounds_.bottom, target_.height);
  const int32_t left = std::max(bounds_.left, 0), right = std::min(bounds_.right, target_.width);
  for_each_marked_run(
      top, bottom, left, right, [this](int32_t y) { return row(y); },
      [&](int32_t x, int32_t y, int32_t n) {
        for (int32_t i = 0; i < n; ++i)
          bytes[size_t(i)] = w.selection_value(w.context, read(x + i, y, true));
        w.write_mask(w.context, x, y, n, bytes.get());
      });
  return true;
}

}  // namespace Quarn::Brushwerk::Tools
