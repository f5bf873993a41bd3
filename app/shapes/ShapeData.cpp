#include "app/shapes/ShapeData.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/services/Status.h"
#include "foundation/TVXStringUTF8.h"
#include "platform/os/endian.h"
#include "platform/os/text.h"
#include "rip/Lists.h"
#include "rip/Tiles.h"

namespace {

using bw::platform::DisposeHandle;
using bw::platform::GetHandleSize;
using bw::platform::Handle;
using bw::platform::LoadBE16;
using bw::platform::LoadBE32;
using bw::platform::StoreBE16;
using bw::platform::StoreBE32;

// Header field offsets.
constexpr int kHeaderSizeAt = 0;
constexpr int kVersionAt = 2;
constexpr int kMemberCountAt = 4;
constexpr int kKindAt = 8;
constexpr int kDepthAt = 10;
constexpr int kSelectedAt = 13;
constexpr int kBoundsAt = 14;
constexpr int kFlagsAt = 22;
constexpr int kNameAt = 26;
constexpr int kNameField = 38;
constexpr int kGroupLevelAt = 64;
constexpr int kCapJoinAt = 66;
constexpr int kCapJoinExtraAt = 67;
constexpr int kFillColourAt = 68;
constexpr int kStrokeColourAt = 72;
constexpr int kStrokeWidthAt = 76;
constexpr int kMiterAt = 80;
constexpr int kFlatnessAt = 84;
constexpr int kPointCountAt = 86;
constexpr int kOutlineBoundsAt = 88;
constexpr int kFillOpacityAt = 104;
constexpr int kStrokeOpacityAt = 106;

constexpr int kPointWords = kShapePointBytes / 4;
constexpr uint32_t kUpdateLock = 0x20;
// A link is a length-prefixed string: its length field is at most 256.
constexpr int kMaxLinkChars = 255;

// The shape members of a compound list, in order; other objects are not
// shapes and take no part in the record.
std::vector<const shape*> members_of(const shape* s) {
  std::vector<const shape*> out;
  const ListLinks* head = &s->compound_members;
  for (const ListLinks* l = head->next; l != nullptr && l != head; l = l->next)
    if (const auto* m = dynamic_cast<const shape*>(queue_of(const_cast<ListLinks*>(l))))
      out.push_back(m);
  return out;
}

// `count` shapes from `first` along the list links.
std::vector<const shape*> chain_of(const shape* first, int32_t count) {
  std::vector<const shape*> out;
  const shape* s = first;
  for (int32_t i = 0; i < count && s != nullptr; ++i) {
    out.push_back(s);
    // The link after the last one asked for may be a list head, which names
    // no object: it is never followed.
    const ListLinks* next = i + 1 < count ? s->link.next : nullptr;
    s = next != nullptr ? dynamic_cast<const shape*>(queue_of(const_cast<ListLinks*>(next)))
                        : nullptr;
  }
  return out;
}

// The bytes of system-encoded text that fit `room` without splitting a
// two-byte character.
size_t cut_length(const uint8_t* bytes, size_t length, size_t room) {
  size_t keep = 0;
  while (keep < length) {
    const size_t width = bw::platform::IsLeadByte(bytes[keep]) ? 2 : 1;
    if (keep + width > room || keep + width > length) break;
    keep += width;
  }
  return keep;
}

// The text in the system encoding, cut to `room` bytes without splitting a
// two-byte character. A character the encoding lacks becomes '?', so one
// such character does not cost the whole name.
std::string system_bytes(const TVXStringUTF8& text, size_t room) {
  const std::string utf8 = text.UTF8String();
  const bw::platform::PlatformString unicode = icu::UnicodeString::fromUTF8(utf8);
  std::string bytes;
  if (!bw::platform::UnicodeToSystem(unicode, bytes)) {
    bytes.clear();
    for (int32_t i = 0; i < unicode.length(); i = unicode.moveIndex32(i, 1)) {
      std::string one;
      const bw::platform::PlatformString c(unicode.char32At(i));
      bytes += bw::platform::UnicodeToSystem(c, one) ? one : std::string("?");
    }
  }
  bytes.resize(cut_length(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), room));
  return bytes;
}

TVXStringUTF8 text_of(const uint8_t* bytes, size_t length) {
  TVXStringUTF8 text;
  text.AssignCFString(
      bw::platform::SystemToUnicodeLenient(reinterpret_cast<const char*>(bytes), length));
  return text;
}

int64_t entry_size(const shape* s, int depth);

int64_t record_size(const std::vector<const shape*>& shapes, int depth) {
  int64_t size = 2;
  for (const shape* s : shapes) size += entry_size(s, depth);
  return size;
}

int64_t entry_size(const shape* s, int depth) {
  const int64_t n = std::max<int16_t>(s->point_count, 0);
  int64_t size = kShapeHeaderSize + (n + 1) * kShapePointBytes + 2;
  const size_t link = system_bytes(s->url, kMaxLinkChars).size();
  if (link > 0) size += int64_t(link + 1 + ((link + 1) & 1));
  return size + record_size(members_of(s), depth + 1);
}

uint8_t* write_record(uint8_t* d, const std::vector<const shape*>& shapes);

uint8_t* write_points(uint8_t* d, const shape* s) {
  const int64_t n = std::max<int16_t>(s->point_count, 0);
  const size_t bytes = size_t(n + 1) * kShapePointBytes;
  const size_t held = s->outline != nullptr && *s->outline != nullptr
                          ? size_t(std::max<bw::platform::Size>(GetHandleSize(s->outline), 0))
                          : 0;
  const size_t have = std::min(bytes, held) / 4 * 4;
  // An outline shorter than its count is written with zero points after it,
  // so the record keeps the length its header promises.
  std::memset(d, 0, bytes);
  const auto* words = have > 0 ? reinterpret_cast<const uint8_t*>(*s->outline) : nullptr;
  for (size_t at = 0; at < have; at += 4) {
    uint32_t v;
    std::memcpy(&v, words + at, 4);
    StoreBE32(d + at, v);
  }
  return d + bytes;
}

uint8_t* write_entry(uint8_t* d, const shape* s) {
  const std::vector<const shape*> members = members_of(s);
  write_shape_header(d, s, nullptr);
  d = write_points(d + kShapeHeaderSize, s);
  const std::string link = system_bytes(s->url, kMaxLinkChars);
  if (link.empty()) {
    StoreBE16(d, 0);
    d += 2;
  } else {
    const size_t m = link.size() + 1;
    StoreBE16(d, uint16_t(m));
    d[2] = uint8_t(link.size());
    std::memcpy(d + 3, link.data(), link.size());
    d += 2 + m;
    if (m & 1) *d++ = 0;
  }
  return write_record(d, members);
}

uint8_t* write_record(uint8_t* d, const std::vector<const shape*>& shapes) {
  StoreBE16(d, uint16_t(shapes.size()));
  d += 2;
  for (const shape* s : shapes) d = write_entry(d, s);
  return d;
}

// --- Reading ---------------------------------------------------------------

const uint8_t* read_entry(shape* s, const uint8_t* p, size_t* remaining, int depth);

const uint8_t* read_record(const uint8_t* p, size_t* remaining, ListLinks* destination,
                           const ShapeReadRoutine& routine, int depth, int32_t* read_count) {
  if (*remaining < 2) return nullptr;
  const auto count = int16_t(LoadBE16(p));
  p += 2;
  *remaining -= 2;
  if (read_count != nullptr) *read_count = std::max<int16_t>(count, 0);
  for (int16_t i = 0; i < count; ++i) {
    if (*remaining < size_t(kShapeHeaderSize)) return nullptr;
    auto* s = new (std::nothrow) shape();
    if (s == nullptr) return nullptr;
    p = read_entry(s, p, remaining, depth);
    if (p == nullptr) {
      release_cruiser(s);
      return nullptr;
    }
    list_insert_after(destination->previous, &s->link);
    if (routine) routine(s);
  }
  return p;
}

const uint8_t* read_entry(shape* s, const uint8_t* p, size_t* remaining, int depth) {
  if (depth > kMaxShapeMemberDepth || *remaining < size_t(kShapeHeaderSize)) return nullptr;
  int32_t member_count = 0;
  if (!read_shape_header(s, p, nullptr, &member_count)) return nullptr;
  p += kShapeHeaderSize;
  *remaining -= kShapeHeaderSize;
  const size_t bytes = size_t(s->point_count + 1) * kShapePointBytes;
  if (*remaining < bytes) return nullptr;
  Handle points = bw::platform::NewHandle(bw::platform::Size(bytes));
  if (points == nullptr) return nullptr;
  auto* out = reinterpret_cast<uint8_t*>(*points);
  for (size_t at = 0; at < bytes; at += 4) {
    const uint32_t v = LoadBE32(p + at);
    std::memcpy(out + at, &v, 4);
  }
  if (s->outline != nullptr) DisposeHandle(s->outline);
  s->outline = points;
  p += bytes;
  *remaining -= bytes;

  if (*remaining < 2) return nullptr;
  const auto m = int16_t(LoadBE16(p));
  p += 2;
  *remaining -= 2;
  if (m < 0 || m > kMaxLinkChars + 1) return nullptr;
  s->url = TVXStringUTF8();
  if (m > 0) {
    const size_t field = size_t(m) + size_t(m & 1);
    // The length byte must lie within the field it opens.
    if (*remaining < field || p[0] > m - 1) return nullptr;
    s->url = text_of(p + 1, p[0]);
    p += field;
    *remaining -= field;
  }
  int32_t read_count = 0;
  p = read_record(p, remaining, &s->compound_members, {}, depth + 1, &read_count);
  if (p == nullptr || read_count != member_count) return nullptr;
  return p;
}

}  // namespace

int64_t shape_data_size(const shape* first, int32_t count) {
  return record_size(chain_of(first, count), 0);
}

int64_t shape_entry_size(const shape* s) {
  return s != nullptr ? entry_size(s, 0) : 0;
}

uint8_t* write_shape_data(uint8_t* destination, const shape* first, int32_t count) {
  return write_record(destination, chain_of(first, count));
}

uint8_t* write_shape_entry(uint8_t* destination, const shape* s) {
  return s != nullptr ? write_entry(destination, s) : destination;
}

void write_shape_header(uint8_t* d, const shape* s, int16_t* header_size) {
  std::memset(d, 0, size_t(kShapeHeaderSize));
  StoreBE16(d + kHeaderSizeAt, uint16_t(kShapeHeaderSize));
  StoreBE16(d + kVersionAt, uint16_t(kShapeDataVersion));
  StoreBE32(d + kMemberCountAt, uint32_t(members_of(s).size()));
  StoreBE16(d + kKindAt, uint16_t(s->kind));
  StoreBE16(d + kDepthAt, uint16_t(s->nesting_depth));
  d[kSelectedAt] = s->selected;
  StoreBE16(d + kBoundsAt, uint16_t(s->bounds.top));
  StoreBE16(d + kBoundsAt + 2, uint16_t(s->bounds.left));
  StoreBE16(d + kBoundsAt + 4, uint16_t(s->bounds.bottom));
  StoreBE16(d + kBoundsAt + 6, uint16_t(s->bounds.right));
  StoreBE32(d + kFlagsAt, s->flags);
  const std::string name = system_bytes(s->name, kShapeNameChars);
  d[kNameAt] = uint8_t(name.size());
  std::memcpy(d + kNameAt + 1, name.data(), name.size());
  StoreBE16(d + kGroupLevelAt, uint16_t(s->group_level));
  d[kCapJoinAt] = s->cap_join;
  d[kCapJoinExtraAt] = s->cap_join_extra;
  StoreBE32(d + kFillColourAt, s->fill_colour);
  StoreBE32(d + kStrokeColourAt, s->stroke_colour);
  StoreBE32(d + kStrokeWidthAt, uint32_t(s->stroke_width));
  StoreBE32(d + kMiterAt, uint32_t(s->miter_limit));
  StoreBE16(d + kFlatnessAt, uint16_t(s->flatness));
  StoreBE16(d + kPointCountAt, uint16_t(std::max<int16_t>(s->point_count, 0)));
  for (size_t i = 0; i < 4; ++i)
    StoreBE32(d + kOutlineBoundsAt + 4 * i, uint32_t(s->outline_bounds[i]));
  StoreBE16(d + kFillOpacityAt, s->fill_opacity);
  StoreBE16(d + kStrokeOpacityAt, s->stroke_opacity);
  if (header_size != nullptr) *header_size = kShapeHeaderSize;
}

Handle make_shape_data(const shape* first, int32_t count) {
  const int64_t size = shape_data_size(first, count);
  if (!EnsureTileMemory(GetTileManager(), size)) return nullptr;
  Handle h = bw::platform::NewHandle(bw::platform::Size(size));
  if (h == nullptr) return nullptr;
  write_shape_data(reinterpret_cast<uint8_t*>(*h), first, count);
  return h;
}

bool read_shape_header(shape* s, const uint8_t* p, int16_t* header_size, int32_t* member_count) {
  const auto size = int16_t(LoadBE16(p + kHeaderSizeAt));
  if (header_size != nullptr) *header_size = size;
  if (size != kShapeHeaderSize || int16_t(LoadBE16(p + kVersionAt)) != kShapeDataVersion)
    return false;
  const auto members = int32_t(LoadBE32(p + kMemberCountAt));
  const auto n = int16_t(LoadBE16(p + kPointCountAt));
  // The name's length byte must stay inside its 38-byte field.
  if (int16_t(LoadBE16(p + kKindAt)) != kFloaterShape || members < 0 || n < 0 ||
      p[kNameAt] > kNameField - 1)
    return false;
  if (member_count != nullptr) *member_count = members;
  s->nesting_depth = int16_t(LoadBE16(p + kDepthAt));
  s->selected = p[kSelectedAt];
  s->bounds = QDRect{int16_t(LoadBE16(p + kBoundsAt)), int16_t(LoadBE16(p + kBoundsAt + 2)),
                     int16_t(LoadBE16(p + kBoundsAt + 4)), int16_t(LoadBE16(p + kBoundsAt + 6))};
  s->origin_h = s->bounds.left;
  s->origin_v = s->bounds.top;
  s->flags = LoadBE32(p + kFlagsAt) & ~kUpdateLock;
  s->name = text_of(p + kNameAt + 1, cut_length(p + kNameAt + 1, p[kNameAt], kShapeNameChars));
  s->group_level = int16_t(LoadBE16(p + kGroupLevelAt));
  s->cap_join = p[kCapJoinAt];
  s->cap_join_extra = p[kCapJoinExtraAt];
  s->fill_colour = LoadBE32(p + kFillColourAt);
  s->stroke_colour = LoadBE32(p + kStrokeColourAt);
  s->stroke_width = int32_t(LoadBE32(p + kStrokeWidthAt));
  s->miter_limit = int32_t(LoadBE32(p + kMiterAt));
  s->flatness = int16_t(LoadBE16(p + kFlatnessAt));
  s->point_count = n;
  for (size_t i = 0; i < 4; ++i)
    s->outline_bounds[i] = int32_t(LoadBE32(p + kOutlineBoundsAt + 4 * i));
  s->fill_opacity = LoadBE16(p + kFillOpacityAt);
  s->stroke_opacity = LoadBE16(p + kStrokeOpacityAt);
  delete_queue_entries(&s->compound_members);
  return true;
}

const uint8_t* read_shape_data(const uint8_t* source, size_t* remaining, ListLinks* destination,
                               const ShapeReadRoutine& routine) {
  if (source == nullptr || remaining == nullptr || destination == nullptr) return nullptr;
  return read_record(source, remaining, destination, routine, 0, nullptr);
}

const uint8_t* read_shape_entry(shape* s, const uint8_t* source, size_t* remaining) {
  if (s == nullptr || source == nullptr || remaining == nullptr) return nullptr;
  return read_entry(s, source, remaining, 0);
}

bool read_shape_data_handle(Handle data, ListLinks* destination, const ShapeReadRoutine& routine) {
  const bool held = data != nullptr && *data != nullptr;
  size_t remaining = held ? size_t(std::max<bw::platform::Size>(GetHandleSize(data), 0)) : 0;
  if (held && read_shape_data(reinterpret_cast<const uint8_t*>(*data), &remaining, destination,
                              routine) != nullptr)
    return true;
  report_failure(Status::alert(kAlertShapeDataUnreadable, kVXErrBadPosition));
  return false;
}

void write_shape_section_record(const shape* s, std::vector<uint8_t>* out) {
  if (s == nullptr || out == nullptr) return;
  const size_t at = out->size();
  out->resize(at + size_t(shape_entry_size(s)));
  write_shape_entry(out->data() + at, s);
}

bool read_shape_section_record(shape* s, const uint8_t* bytes, size_t size) {
  size_t remaining = size;
  return bytes != nullptr && read_shape_entry(s, bytes, &remaining) != nullptr;
}

shape* duplicate_shape(const shape* s) {
  if (s == nullptr) return nullptr;
  auto* copy = new (std::nothrow) shape();
  if (copy == nullptr) return nullptr;
  copy->kind = s->kind;
  copy->flags = s->flags & ~kUpdateLock;
  copy->bounds = s->bounds;
  copy->origin_h = s->origin_h;
  copy->origin_v = s->origin_v;
  copy->nesting_depth = s->nesting_depth;
  copy->name = s->name;
  copy->url = s->url;
  copy->note = s->note;
  copy->fill_colour = s->fill_colour;
  copy->stroke_colour = s->stroke_colour;
  copy->stroke_width = s->stroke_width;
  copy->fill_opacity = s->fill_opacity;
  copy->stroke_opacity = s->stroke_opacity;
  copy->render_excluded = s->render_excluded;
  copy->point_count = s->point_count;
  std::copy(std::begin(s->outline_bounds), std::end(s->outline_bounds), copy->outline_bounds);
  copy->miter_limit = s->miter_limit;
  copy->flatness = s->flatness;
  copy->group_level = s->group_level;
  copy->cap_join = s->cap_join;
  copy->cap_join_extra = s->cap_join_extra;
  // The copy's rendering is made afresh: it shares no raster or cache.
  copy->render_cache_stale = 1;
  const size_t bytes = size_t(std::max<int16_t>(s->point_count, 0) + 1) * kShapePointBytes;
  copy->outline = bw::platform::NewHandleClear(bw::platform::Size(bytes));
  if (copy->outline == nullptr) {
    release_cruiser(copy);
    return nullptr;
  }
  if (s->outline != nullptr && *s->outline != nullptr) {
    const size_t held = size_t(std::max<bw::platform::Size>(GetHandleSize(s->outline), 0));
    std::memcpy(*copy->outline, *s->outline, std::min(bytes, held));
  }
  for (const shape* m : members_of(s)) {
    shape* member = duplicate_shape(m);
    if (member == nullptr) {
      release_cruiser(copy);
      return nullptr;
    }
    list_insert_after(copy->compound_members.previous, &member->link);
  }
  return copy;
}

std::string shape_name_to_system(const TVXStringUTF8& text, size_t room) {
  return system_bytes(text, room);
}

TVXStringUTF8 shape_name_from_system(const uint8_t* bytes, size_t length, size_t room) {
  return text_of(bytes, cut_length(bytes, length, room));
}
