// The shape data record: its byte layout, writing and reading shapes with
// their links and compound members, the records it refuses, and the deep
// copy of a shape.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/services/Alerts.h"
#include "app/shapes/ShapeData.h"
#include "platform/os/endian.h"
#include "platform/os/memory.h"
#include "rip/Lists.h"

namespace bp = bw::platform;

namespace shape_data_test {
namespace {

std::vector<int16_t>& alerts() {
  static std::vector<int16_t> list;
  return list;
}

// A list of shapes owned by the test.
struct ShapeList {
  ListLinks head;
  ShapeList() { list_init(&head); }
  ~ShapeList() { delete_queue_entries(&head); }
  ShapeList(const ShapeList&) = delete;
  ShapeList& operator=(const ShapeList&) = delete;
  shape* first() const {
    return list_is_empty(&head) ? nullptr : static_cast<shape*>(queue_of(head.next));
  }
  int32_t count() const { return list_count(&head); }
};

void Append(ListLinks* list, shape* s) {
  list_insert_after(list->previous, &s->link);
}

// A shape of n points whose every word differs, the closing copy repeating
// the first point.
shape* MakeShape(int16_t n, uint32_t seed, const char* name = "Shape", const char* link = "") {
  auto* s = new shape();
  s->name.AssignUTF8(name);
  s->url.AssignUTF8(link);
  s->point_count = n;
  s->outline = bp::NewHandle(bp::Size((n + 1) * kShapePointBytes));
  auto* words = reinterpret_cast<int32_t*>(*s->outline);
  for (int i = 0; i < n * 10; ++i) words[i] = int32_t(seed * 1000 + uint32_t(i) * 0x01010101u);
  std::memmove(words + n * 10, words, kShapePointBytes);
  s->flags = 0x80000006u | seed << 8;
  s->bounds = QDRect{int16_t(-3), 4, 50, int16_t(60 + seed)};
  s->nesting_depth = 2;
  s->selected = 1;
  s->group_level = int16_t(seed + 1);
  s->cap_join = 0x21;
  s->cap_join_extra = 0x7E;
  s->fill_colour = 0x00A1B2C3u + seed;
  s->stroke_colour = 0x00102030u;
  s->stroke_width = 0x30000;
  s->miter_limit = 0x70000;
  s->flatness = 3;
  s->outline_bounds[0] = -0x10000;
  s->outline_bounds[1] = 0x20000;
  s->outline_bounds[2] = 0x7FFF0000;
  s->outline_bounds[3] = int32_t(0x80000000u);
  s->fill_opacity = 0x8000;
  s->stroke_opacity = 0xFFFF;
  return s;
}

std::vector<uint8_t> Record(const shape* first, int32_t count) {
  std::vector<uint8_t> out(size_t(shape_data_size(first, count)));
  const uint8_t* end = write_shape_data(out.data(), first, count);
  EXPECT_EQ(end, out.data() + out.size());
  return out;
}

// Reads the record from a block of exactly its size, so that reading past
// it is caught.
bool Read(const std::vector<uint8_t>& bytes, ShapeList* into, size_t* left = nullptr) {
  std::vector<uint8_t> exact(bytes);
  size_t remaining = exact.size();
  const uint8_t* end = read_shape_data(exact.data(), &remaining, &into->head);
  if (left != nullptr) *left = remaining;
  if (end != nullptr) {
    EXPECT_EQ(end, exact.data() + exact.size() - remaining);
  }
  return end != nullptr;
}

std::vector<const shape*> Members(const shape* s) {
  std::vector<const shape*> out;
  const ListLinks* head = &s->compound_members;
  for (const ListLinks* l = head->next; l != head; l = l->next)
    out.push_back(static_cast<const shape*>(queue_of(const_cast<ListLinks*>(l))));
  return out;
}

// `selected` false: the selected bytes are not compared (a copy starts
// unselected).
void ExpectSame(const shape* a, const shape* b, bool selected = true) {
  EXPECT_EQ(a->name.UTF8String(), b->name.UTF8String());
  EXPECT_EQ(a->url.UTF8String(), b->url.UTF8String());
  EXPECT_EQ(a->flags, b->flags);
  EXPECT_EQ(a->bounds.top, b->bounds.top);
  EXPECT_EQ(a->bounds.left, b->bounds.left);
  EXPECT_EQ(a->bounds.bottom, b->bounds.bottom);
  EXPECT_EQ(a->bounds.right, b->bounds.right);
  EXPECT_EQ(a->nesting_depth, b->nesting_depth);
  if (selected) {
    EXPECT_EQ(a->selected, b->selected);
  }
  EXPECT_EQ(a->group_level, b->group_level);
  EXPECT_EQ(a->cap_join, b->cap_join);
  EXPECT_EQ(a->cap_join_extra, b->cap_join_extra);
  EXPECT_EQ(a->fill_colour, b->fill_colour);
  EXPECT_EQ(a->stroke_colour, b->stroke_colour);
  EXPECT_EQ(a->stroke_width, b->stroke_width);
  EXPECT_EQ(a->miter_limit, b->miter_limit);
  EXPECT_EQ(a->flatness, b->flatness);
  EXPECT_EQ(a->fill_opacity, b->fill_opacity);
  EXPECT_EQ(a->stroke_opacity, b->stroke_opacity);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(a->outline_bounds[i], b->outline_bounds[i]);
  ASSERT_EQ(a->point_count, b->point_count);
  EXPECT_EQ(std::memcmp(*a->outline, *b->outline, size_t(a->point_count + 1) * kShapePointBytes),
            0);
  const std::vector<const shape*> ma = Members(a), mb = Members(b);
  ASSERT_EQ(ma.size(), mb.size());
  for (size_t i = 0; i < ma.size(); ++i) ExpectSame(ma[i], mb[i], selected);
}

class ShapeDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    alerts().clear();
    set_shown_message_watcher([](int16_t n) { alerts().push_back(n); });
  }
};

}  // namespace

// Sizes of the record's parts: the count alone, the header, the points with
// their closing copy, and a link padded to an even length.
TEST_F(ShapeDataTest, RecordSizes) {
  struct Case {
    const char* link;
    int64_t size;
  };
  const Case cases[] = {
      {"", 2 + 108 + 200 + 2 + 2},
      {"abc", 2 + 108 + 200 + 2 + 4 + 2},
      {"abcd", 2 + 108 + 200 + 2 + 6 + 2},
  };
  for (const Case& c : cases) {
    ShapeList list;
    Append(&list.head, MakeShape(4, 1, "S", c.link));
    EXPECT_EQ(shape_data_size(list.first(), 1), c.size) << c.link;
    EXPECT_EQ(int64_t(Record(list.first(), 1).size()), c.size) << c.link;
  }
  const std::vector<uint8_t> empty = Record(nullptr, 0);
  EXPECT_EQ(empty, (std::vector<uint8_t>{0, 0}));
  ShapeList none;
  EXPECT_TRUE(Read(empty, &none));
  EXPECT_EQ(none.count(), 0);
}

// Every header field stands big-endian at its offset; the name is cut to 32
// characters of the system encoding.
TEST_F(ShapeDataTest, HeaderLayout) {
  ShapeList list;
  shape* s = MakeShape(3, 5, "Caf\xC3\xA9 with a name much longer than thirty-two");
  Append(&list.head, s);
  Append(&s->compound_members, MakeShape(1, 6));
  Append(&s->compound_members, MakeShape(1, 7));
  uint8_t h[kShapeHeaderSize];
  int16_t size = 0;
  write_shape_header(h, s, &size);
  EXPECT_EQ(size, 108);
  const uint8_t name[] = "Caf\x8E with a name much longer tha";
  const struct {
    int at, width;
    uint32_t value;
  } fields[] = {
      {0, 2, 108},          {2, 2, 2},           {4, 4, 2},        {8, 2, 2},
      {10, 2, 2},           {14, 2, 0xFFFD},     {16, 2, 4},       {18, 2, 50},
      {20, 2, 65},          {22, 4, 0x80000506}, {64, 2, 6},       {68, 4, 0x00A1B2C8},
      {72, 4, 0x00102030},  {76, 4, 0x30000},    {80, 4, 0x70000}, {84, 2, 3},
      {86, 2, 3},           {88, 4, 0xFFFF0000}, {92, 4, 0x20000}, {96, 4, 0x7FFF0000},
      {100, 4, 0x80000000}, {104, 2, 0x8000},    {106, 2, 0xFFFF},
  };
  for (const auto& f : fields)
    EXPECT_EQ(f.width == 2 ? bp::LoadBE16(h + f.at) : bp::LoadBE32(h + f.at), f.value) << f.at;
  EXPECT_EQ(h[12], 0);
  EXPECT_EQ(h[13], 1);
  EXPECT_EQ(h[66], 0x21);
  EXPECT_EQ(h[67], 0x7E);
  EXPECT_EQ(h[26], 32);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(h + 27), 32),
            std::string(reinterpret_cast<const char*>(name), 32));
  for (int i = 27 + 32; i < 64; ++i) EXPECT_EQ(h[i], 0) << i;
}

// Shapes following each other in a list, with links of odd and even length
// and members within members, come back field for field.
TEST_F(ShapeDataTest, WriteThenReadKeepsEveryField) {
  ShapeList list;
  shape* a = MakeShape(4, 1, "first", "http://a.b/c");
  shape* b = MakeShape(0, 2, "", "x");
  shape* c = MakeShape(7, 3, "third", "odd");
  Append(&list.head, a);
  Append(&list.head, b);
  Append(&list.head, c);
  shape* m = MakeShape(2, 4, "member", "even");
  Append(&a->compound_members, m);
  Append(&m->compound_members, MakeShape(1, 5, "inner"));
  Append(&a->compound_members, MakeShape(3, 6, "member 2"));
  const std::vector<uint8_t> bytes = Record(a, 3);
  EXPECT_EQ(int64_t(bytes.size()), shape_data_size(a, 3));
  // A longer block keeps what follows the record.
  std::vector<uint8_t> longer(bytes);
  longer.insert(longer.end(), {9, 9});
  ShapeList back;
  size_t left = 0;
  int32_t seen = 0;
  std::vector<uint8_t> exact(longer);
  left = exact.size();
  ASSERT_NE(read_shape_data(exact.data(), &left, &back.head, [&](shape*) { ++seen; }), nullptr);
  EXPECT_EQ(left, 2u);
  EXPECT_EQ(seen, 3);
  ASSERT_EQ(back.count(), 3);
  ListLinks* l = back.head.next;
  for (const shape* s : {a, b, c}) {
    const auto* r = static_cast<const shape*>(queue_of(l));
    ExpectSame(s, r);
    // The origin is the rectangle's corner.
    EXPECT_EQ(r->origin_h, s->bounds.left);
    EXPECT_EQ(r->origin_v, s->bounds.top);
    l = l->next;
  }
}

// A shape saved while it held its update lock does not come back locked.
TEST_F(ShapeDataTest, UpdateLockIsNotRead) {
  ShapeList list;
  shape* s = MakeShape(2, 1);
  s->flags |= 0x20;
  Append(&list.head, s);
  ShapeList back;
  ASSERT_TRUE(Read(Record(s, 1), &back));
  EXPECT_EQ(back.first()->flags, s->flags & ~0x20u);
}

// Records that lie about their counts or lengths are refused without
// reading past them; shapes read before the refusal stay in the list.
TEST_F(ShapeDataTest, LyingRecordsAreRefused) {
  ShapeList list;
  shape* s = MakeShape(2, 1, "name", "abc");
  Append(&list.head, s);
  Append(&s->compound_members, MakeShape(1, 2));
  const std::vector<uint8_t> good = Record(s, 1);
  const size_t h = 2, link = h + 108 + 3 * 40, members = link + 2 + 4;
  struct Case {
    const char* what;
    size_t at;
    int width;
    uint32_t value;
  } cases[] = {
      {"header size", h + 0, 2, 100},
      {"version 1", h + 2, 2, 1},
      {"kind", h + 8, 2, 0},
      {"negative points", h + 86, 2, 0xFFFF},
      {"too many points", h + 86, 2, 0x7FFF},
      {"name past its field", h + 26, 1, 38},
      {"negative members", h + 4, 4, 0xFFFFFFFF},
      {"member count", h + 4, 4, 2},
      {"negative link", link, 2, 0xFFFF},
      {"link past 256", link, 2, 258},
      {"link length byte", link + 2, 1, 4},
      {"link past the end", link, 2, 200},
      {"member count past the end", members, 2, 9},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bad(good);
    if (c.width == 1) bad[c.at] = uint8_t(c.value);
    if (c.width == 2) bp::StoreBE16(bad.data() + c.at, uint16_t(c.value));
    if (c.width == 4) bp::StoreBE32(bad.data() + c.at, c.value);
    ShapeList back;
    EXPECT_FALSE(Read(bad, &back)) << c.what;
    EXPECT_EQ(back.count(), 0) << c.what;
  }
  for (size_t cut = 0; cut < good.size(); ++cut) {
    ShapeList back;
    EXPECT_FALSE(Read(std::vector<uint8_t>(good.begin(), good.begin() + long(cut)), &back)) << cut;
  }
  // Two shapes, the second cut short: the first stays.
  shape* second = MakeShape(1, 3);
  Append(&list.head, second);
  std::vector<uint8_t> two = Record(s, 2);
  two.resize(two.size() - 1);
  ShapeList back;
  EXPECT_FALSE(Read(two, &back));
  ASSERT_EQ(back.count(), 1);
  ExpectSame(s, back.first());
}

// Members nested past the fixed depth are refused, not followed down the
// stack.
TEST_F(ShapeDataTest, DeepNestingIsRefused) {
  auto nested = [](int depth) {
    ShapeList list;
    shape* s = MakeShape(0, 1);
    Append(&list.head, s);
    for (int i = 0; i < depth; ++i) {
      shape* m = MakeShape(0, 1);
      Append(&s->compound_members, m);
      s = m;
    }
    return Record(list.first(), 1);
  };
  ShapeList ok;
  EXPECT_TRUE(Read(nested(kMaxShapeMemberDepth), &ok));
  ShapeList deep;
  EXPECT_FALSE(Read(nested(kMaxShapeMemberDepth + 1), &deep));
}

// Random damage to a sound record is read or refused, never read past.
TEST_F(ShapeDataTest, RandomDamageIsReadSafely) {
  ShapeList list;
  shape* s = MakeShape(3, 1, "fuzz", "link");
  Append(&list.head, s);
  Append(&s->compound_members, MakeShape(2, 2, "m", "l"));
  Append(&list.head, MakeShape(1, 3));
  const std::vector<uint8_t> good = Record(s, 2);
  std::mt19937 random(1234);
  for (int round = 0; round < 2000; ++round) {
    std::vector<uint8_t> bad(good);
    for (int k = 0; k < 3; ++k) bad[random() % bad.size()] = uint8_t(random());
    bad.resize(size_t(random() % (bad.size() + 1)));
    ShapeList back;
    Read(bad, &back);
  }
}

// A shape layer's section holds one entry without a count before it; what
// follows the entry in the section is not read.
TEST_F(ShapeDataTest, SectionRecordIsOneEntry) {
  ShapeList list;
  shape* s = MakeShape(3, 1, "layer", "link");
  Append(&list.head, s);
  Append(&s->compound_members, MakeShape(2, 2, "member", "odd"));
  std::vector<uint8_t> bytes{0xAA};
  write_shape_section_record(s, &bytes);
  EXPECT_EQ(int64_t(bytes.size()), 1 + shape_data_size(s, 1) - 2);
  EXPECT_EQ(bp::LoadBE16(bytes.data() + 1), 108u);
  bytes.insert(bytes.end(), {0, 0, 0, 0});
  const std::vector<uint8_t> section(bytes.begin() + 1, bytes.end());
  ShapeList back;
  auto* r = new shape();
  Append(&back.head, r);
  ASSERT_TRUE(read_shape_section_record(r, section.data(), section.size()));
  ExpectSame(s, r);
  auto* refused = new shape();
  Append(&back.head, refused);
  EXPECT_FALSE(read_shape_section_record(refused, section.data(), section.size() - 7));
}

// A whole handle that does not read shows alert 549 once.
TEST_F(ShapeDataTest, HandleReaderReportsARefusal) {
  ShapeList list;
  Append(&list.head, MakeShape(2, 1));
  bp::Handle h = make_shape_data(list.first(), 1);
  ASSERT_NE(h, nullptr);
  ShapeList back;
  EXPECT_TRUE(read_shape_data_handle(h, &back.head));
  EXPECT_EQ(back.count(), 1);
  EXPECT_TRUE(alerts().empty());
  bp::SetHandleSize(h, bp::GetHandleSize(h) - 2);
  ShapeList cut;
  EXPECT_FALSE(read_shape_data_handle(h, &cut.head));
  EXPECT_EQ(alerts(), (std::vector<int16_t>{kAlertShapeDataUnreadable}));
  bp::DisposeHandle(h);
}

// The copy owns its own points and members, renders afresh, and is not
// locked.
TEST_F(ShapeDataTest, DuplicateIsDeep) {
  ShapeList list;
  shape* s = MakeShape(4, 1, "original", "url");
  s->flags |= 0x20;
  Append(&list.head, s);
  shape* m = MakeShape(2, 2, "member");
  Append(&s->compound_members, m);
  Append(&m->compound_members, MakeShape(1, 3, "inner"));
  shape* copy = duplicate_shape(s);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->link.next, nullptr);
  EXPECT_EQ(copy->flags, s->flags & ~0x20u);
  s->flags &= ~0x20u;
  EXPECT_EQ(copy->selected, 0);
  ExpectSame(s, copy, false);
  EXPECT_NE(copy->outline, s->outline);
  EXPECT_NE(Members(copy)[0], m);
  EXPECT_EQ(copy->fill_raster, nullptr);
  EXPECT_EQ(copy->render_cache, nullptr);
  EXPECT_EQ(copy->render_cache_stale, 1);
  release_cruiser(copy);
}

}  // namespace shape_data_test
