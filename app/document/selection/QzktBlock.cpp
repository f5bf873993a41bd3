#include "app/document/selection/QzktBlock.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "foundation/VXToolbox.h"
#include "platform/os/endian.h"

using bw::platform::LoadBE32;
using bw::platform::StoreBE32;

namespace {

// Flag bits of the flags word and the frisket flags they carry.
struct FlagPair {
  uint32_t word;
  uint16_t flag;
};
constexpr FlagPair kFlagPairs[] = {
    {kQzktInverted, kFrisketInverted}, {kQzktBezierClosed, kFrisketBezierClosed},
    {kQzktCurved, kFrisketCurved},     {kQzktSelected, kFrisketSelected},
    {kQzktInMask, kFrisketInMask},     {kQzktWinding, kFrisketWinding},
    {kQzktExcluded, kFrisketExcluded}, {kQzktStored0200, kFrisketStored0200},
};

int64_t name_field_size(size_t length) {
  return length == 0 ? 0 : int64_t((length + 4) & ~3u);
}

// The name as stored: the system encoding, at most 255 bytes.
std::string stored_name(const frisket* f) {
  std::string text = f->name.ToStdString();
  if (text.size() > 255) text.resize(255);
  return text;
}

bool stores_points(const frisket* f, bool points_optional) {
  return !f->group && (f->control_points.empty() || !points_optional);
}

// Writes the record of f at `base`; returns the offset after its last
// descendant.
int64_t pack_record(QzktBlock* block, const frisket* f, int64_t base, bool points_optional) {
  std::vector<const frisket*> kids;
  for (const ListLinks* l = f->children.next; l != &f->children; l = l->next)
    if (packed_frisket_size(frisket_of(l), points_optional) > 0) kids.push_back(frisket_of(l));
  const int64_t k = int64_t(kids.size());
  const std::string name = stored_name(f);
  const int64_t name_size = name_field_size(name.size());
  const int64_t m = int64_t(f->control_points.size());
  const bool with_points = stores_points(f, points_optional);
  const int64_t p = with_points ? int64_t(f->points.size()) : 0;
  const int64_t points_at = base + 28 + 4 * k + name_size + 28 * m;

  uint32_t flags = uint32_t(k);
  for (const FlagPair& pair : kFlagPairs)
    if (f->flags & pair.flag) flags |= pair.word;
  if (!name.empty()) flags |= kQzktNamed;
  if (f->open) flags |= kQzktOpen;
  if (f->group) flags |= kQzktGroup;

  block->set_word(base, uint32_t(p));
  block->set_word(base + 4, uint32_t(points_at));
  block->set_word(base + 8, flags);
  const int64_t extension = base + 12 + 4 * k;
  block->set_word(extension, uint32_t(int32_t(f->group_level)));
  block->set_word(extension + 4, f->opacity);
  block->set_word(extension + 8, uint32_t(f->feather_radius));
  block->set_word(extension + 12, uint32_t(m));
  uint8_t* bytes = block->bytes().data();
  if (!name.empty()) {
    bytes[extension + 16] = uint8_t(name.size());
    std::memcpy(bytes + extension + 17, name.data(), name.size());
  }
  int64_t at = extension + 16 + name_size;
  for (const ShapeControlPoint& c : f->control_points) {
    const int32_t fields[7] = {c.fl, c.x, c.y, c.c1x, c.c1y, c.c2x, c.c2y};
    for (int32_t v : fields) {
      block->set_word(at, uint32_t(v));
      at += 4;
    }
  }
  for (int64_t i = 0; i < p; ++i) {
    block->set_word(at, uint32_t(f->points[size_t(i)].x));
    block->set_word(at + 4, uint32_t(f->points[size_t(i)].y));
    at += 8;
  }
  for (int64_t i = 0; i < k; ++i) {
    block->set_word(base + 12 + 4 * i, uint32_t(at));
    at = pack_record(block, kids[size_t(i)], at, points_optional);
  }
  return at;
}

std::optional<QzktBlock> pack_chosen(const std::vector<frisket*>& chosen, bool points_optional) {
  int64_t total = 8 + 4 * int64_t(chosen.size());
  std::vector<int64_t> offsets;
  for (const frisket* f : chosen) {
    offsets.push_back(total);
    total += packed_frisket_size(f, points_optional);
  }
  if (total > std::numeric_limits<int32_t>::max()) return std::nullopt;
  QzktBlock block;
  try {
    block.bytes().assign(size_t(total), 0);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  block.set_word(0, kQzktMagic);
  block.set_word(4, uint32_t(chosen.size()));
  for (size_t i = 0; i < chosen.size(); ++i) {
    block.set_word(8 + 4 * int64_t(i), uint32_t(offsets[i]));
    pack_record(&block, chosen[i], offsets[i], points_optional);
  }
  return block;
}

// --- Unpacking ---

frisket* unpack_at(const QzktBlock& block, int64_t base, const TVXStringUTF8* name, bool select,
                   int depth) {
  if (depth > kQzktMaxDepth) return nullptr;
  uint32_t p_word, points_word, flags;
  if (!block.word(base, &p_word) || !block.word(base + 4, &points_word) ||
      !block.word(base + 8, &flags))
    return nullptr;
  const int64_t k = flags & 0xFFFF;
  const int64_t header_end = base + 12 + 4 * k;
  const int64_t points_at = int64_t(points_word);
  const int64_t size = int64_t(block.size());
  // The point count is stored in 16 bits once the closing point is dropped.
  if (header_end > size || points_at < header_end || p_word > 32768) return nullptr;
  const int64_t p = int64_t(p_word);
  if (points_at + 8 * p > size) return nullptr;

  frisket* f = frisket_init();
  if (f == nullptr) return nullptr;
  auto fail = [&]() -> frisket* {
    free_frisket(f);
    return nullptr;
  };
  for (const FlagPair& pair : kFlagPairs)
    if (flags & pair.word) f->flags |= pair.flag;
  f->open = (flags & kQzktOpen) ? 1 : 0;
  f->group = (flags & kQzktGroup) ? 1 : 0;
  try {
    for (int64_t i = 0; i < p; ++i) {
      uint32_t x, y;
      // A damaged offset (not on a word) reads nothing: refuse the record.
      if (!block.word(points_at + 8 * i, &x) || !block.word(points_at + 8 * i + 4, &y))
        return fail();
      f->points.push_back({int32_t(x), int32_t(y)});
    }
    f->point_count = int16_t(p > 0 ? p - 1 : 0);

    if (points_at < header_end + 16) {
      if (name != nullptr) f->name = *name;
    } else {
      uint32_t level, opacity, feather, m_word;
      if (!block.word(header_end, &level) || !block.word(header_end + 4, &opacity) ||
          !block.word(header_end + 8, &feather) || !block.word(header_end + 12, &m_word))
        return fail();
      f->group_level = int16_t(level & 0xFFFF);
      f->opacity = uint16_t(opacity & 0xFFFF);
      f->feather_radius = int32_t(feather);
      int64_t at = header_end + 16;
      if (flags & kQzktNamed) {
        if (at >= size) return fail();
        const uint8_t length = block.stored()[size_t(at)];
        const int64_t field = name_field_size(length);
        if (at + field > points_at) return fail();
        unsigned char text[256];
        text[0] = length;
        std::memcpy(text + 1, block.stored().data() + at + 1, length);
        f->name.AssignPascalString(text);
        at += field;
      } else if (name != nullptr) {
        f->name = *name;
      }
      const int64_t m = int64_t(m_word);
      if (m < 0 || m > (points_at - at) / 28) return fail();
      for (int64_t i = 0; i < m; ++i) {
        uint32_t v[7];
        for (int j = 0; j < 7; ++j)
          if (!block.word(at + 28 * i + 4 * j, &v[j])) return fail();
        f->control_points.push_back({int32_t(v[0]), int32_t(v[1]), int32_t(v[2]), int32_t(v[3]),
                                     int32_t(v[4]), int32_t(v[5]), int32_t(v[6])});
      }
      if (m > 0 && f->point_count == 0) flatten_frisket(f);
    }
  } catch (const std::bad_alloc&) {
    return fail();
  }

  for (int64_t i = 0; i < k; ++i) {
    uint32_t child_at;
    if (!block.word(base + 12 + 4 * i, &child_at)) return fail();
    // Children follow their parent's header: a record never contains
    // itself, so the nesting ends.
    if (int64_t(child_at) < header_end) return fail();
    frisket* child = unpack_at(block, int64_t(child_at), nullptr, select, depth + 1);
    if (child == nullptr) return fail();
    append_frisket(&f->children, child);
  }
  if (select) {
    f->flags = uint16_t(f->flags & ~(kFrisketInMask | kFrisketCurved));
    f->flags |= kFrisketSelected | kFrisketActive;
  }
  compute_frisket_bounds(f);
  return f;
}

// The block's record count; a block that is not a frisket block beeps.
bool block_count(const QzktBlock& block, int32_t* count) {
  uint32_t magic, words;
  if (!block.word(0, &magic) || magic != kQzktMagic) {
    Beep(1);
    return false;
  }
  if (!block.word(4, &words)) return false;
  const int16_t n = int16_t(words & 0xFFFF);
  if (n < 0 || 8 + 4 * int64_t(n) > int64_t(block.size())) return false;
  *count = n;
  return true;
}

}  // namespace

QzktBlock QzktBlock::from_stored(std::vector<uint8_t> bytes) {
  QzktBlock block;
  block.bytes_ = std::move(bytes);
  return block;
}

QzktBlock QzktBlock::from_host_words(const std::vector<uint8_t>& bytes) {
  QzktBlock block;
  block.bytes_ = bytes;
  for (size_t at = 0; at + 4 <= block.bytes_.size(); at += 4)
    StoreBE32(block.bytes_.data() + at, bw::platform::LoadLE32(bytes.data() + at));
  return block;
}

std::vector<uint8_t> QzktBlock::host_words() const {
  std::vector<uint8_t> out = bytes_;
  for (size_t at = 0; at + 4 <= out.size(); at += 4)
    bw::platform::StoreLE32(out.data() + at, LoadBE32(bytes_.data() + at));
  return out;
}

bool QzktBlock::word(int64_t offset, uint32_t* out) const {
  if (offset < 0 || (offset & 3) != 0 || offset + 4 > int64_t(bytes_.size())) return false;
  *out = LoadBE32(bytes_.data() + offset);
  return true;
}

void QzktBlock::set_word(int64_t offset, uint32_t value) {
  StoreBE32(bytes_.data() + offset, value);
}

int64_t packed_frisket_size(const frisket* f, bool points_optional) {
  if (f->points.empty() && f->control_points.empty() && !f->group) return 0;
  int64_t size = 0;
  int64_t k = 0;
  for (const ListLinks* l = f->children.next; l != &f->children; l = l->next) {
    const int64_t child = packed_frisket_size(frisket_of(l), points_optional);
    if (child > 0) {
      size += child;
      ++k;
    }
  }
  size +=
      28 + 4 * k + name_field_size(stored_name(f).size()) + 28 * int64_t(f->control_points.size());
  if (stores_points(f, points_optional)) size += 8 * int64_t(f->points.size());
  return size;
}

std::optional<QzktBlock> pack_frisket_list(ListLinks* list, uint16_t mask, bool points_optional) {
  std::vector<frisket*> chosen;
  for (ListLinks* l = list->next; l != list; l = l->next) {
    frisket* f = frisket_of(l);
    if (mask != 0 && !(f->flags & mask)) continue;
    if ((f->flags & kFrisketCurved) && !f->control_points.empty()) {
      const uint16_t flags = f->flags;
      flatten_frisket(f);
      compute_frisket_bounds(f);
      if (mask == 0) f->flags = flags;
    }
    if (packed_frisket_size(f, points_optional) > 0) chosen.push_back(f);
  }
  return pack_chosen(chosen, points_optional);
}

std::optional<QzktBlock> pack_single_frisket(frisket* f, bool points_optional) {
  if (f == nullptr || packed_frisket_size(f, points_optional) == 0) return std::nullopt;
  return pack_chosen({f}, points_optional);
}

frisket* unpack_frisket(const QzktBlock& block, int64_t offset, const TVXStringUTF8* name,
                        bool select) {
  return unpack_at(block, offset, name, select, 0);
}

bool read_qzkt_paths(ListLinks* target, const QzktBlock& block, bool select,
                     const TVXStringUTF8* name) {
  int32_t count = 0;
  bool ok = block_count(block, &count);
  const int64_t header_end = 8 + 4 * int64_t(count);
  std::vector<frisket*> made;
  for (int32_t i = 0; ok && i < count; ++i) {
    uint32_t at = 0;  // stays 0, inside the header, when the word is not there
    block.word(8 + 4 * int64_t(i), &at);
    frisket* f = int64_t(at) >= header_end ? unpack_frisket(block, at, name, select) : nullptr;
    if (f == nullptr) {
      ok = false;
      break;
    }
    made.push_back(f);
  }
  if (!ok) {
    for (frisket* f : made) free_frisket(f);
    free_frisket_list(target);
    return false;
  }
  for (frisket* f : made) append_frisket(target, f);
  return true;
}

frisket* unpack_single_frisket(const QzktBlock& block) {
  int32_t count = 0;
  uint32_t at;
  if (!block_count(block, &count)) return nullptr;
  if (count != 1 || !block.word(8, &at) || at < 12) {
    Beep(1);
    return nullptr;
  }
  return unpack_frisket(block, at, nullptr, false);
}
