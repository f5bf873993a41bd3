#include "foundation/TVXResourceMap.h"
#include "foundation/TVXStringUTF8.h"
#include "foundation/VXFile.h"
#include "foundation/VXMemMgr.h"
#include "platform/os/endian.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using bw::platform::FourCC;
using bw::platform::LoadBE16;
using bw::platform::LoadBE32;
using Bytes = std::vector<uint8_t>;

Bytes ReadAll(const std::string& p) {
  const std::string s = bwtest::ReadFileBytes(p);
  return Bytes(s.begin(), s.end());
}

void WriteAll(const std::string& p, const Bytes& b) {
  bwtest::WriteFileBytes(p, std::string(b.begin(), b.end()));
}

IVXFile* NewFile(const std::string& path) {
  TVXFileHolder h;
  CreateVXFile(&h);
  TVXStringUTF8 p;
  p.SetUTF8(path.c_str());
  h->SetPath(p, false);
  IVXFile* f = h.get();
  f->AddRef();
  return f;
}

std::string MakeEmptyFile(const std::string& name) {
  std::string path = (bwtest::FreshDir("rsrc") / name).string();
  IVXFile* f = NewFile(path);
  EXPECT_EQ(CreateResourceFile(f, FourCC("rsrc"), FourCC("QZPC")), kVXNoErr);
  f->Release();
  return path;
}

TVXResource* NewResource(const void* bytes, uint32_t size, int16_t id, uint32_t type,
                         const char* name = "") {
  void* data = size ? VXMemMgr::NewPtr(size) : nullptr;
  if (size) std::memcpy(data, bytes, size);
  return new TVXResource(data, size, id, type, TVXString255(name));
}

class ResourceMapTest : public ::testing::Test {
 protected:
  void TearDown() override {
    while (TVXResourceMap* m = FirstResourceMap()) delete m;
    ReleaseResourceRegistry();
  }
};

}  // namespace

TEST_F(ResourceMapTest, EmptyFileLayout) {
  std::string path = MakeEmptyFile("empty.rsrc");
  Bytes b = ReadAll(path);
  ASSERT_EQ(b.size(), 286u);
  EXPECT_EQ(LoadBE32(&b[0]), 256u);
  EXPECT_EQ(LoadBE32(&b[12]), 30u);
  EXPECT_EQ(b[284], 0xFF);
  EXPECT_EQ(b[285], 0xFF);
  auto* map = new TVXResourceMap(NewFile(path), true, false);
  EXPECT_EQ(map->Status(), kVXNoErr);
  EXPECT_EQ(map->CountTypes(), 0);
  EXPECT_EQ(map->MapLength(), 30u);
  EXPECT_EQ(map->Close(), kVXNoErr);
  delete map;
  EXPECT_EQ(ReadAll(path), b);  // nothing changed, nothing written
}

TEST_F(ResourceMapTest, AddWriteAndReopen) {
  std::string path = MakeEmptyFile("add.rsrc");
  auto* map = new TVXResourceMap(NewFile(path), true, false);
  const char payload[] = "hello";
  TVXResource* r = NewResource(payload, 5, 128, FourCC("TEST"), "ab");
  ASSERT_EQ(map->Add(r), kVXNoErr);
  EXPECT_EQ(map->MapLength(), 53u);
  EXPECT_EQ(map->Add(r), kVXErrResAlreadyPresent);
  r->Release();  // changed: the map keeps it
  ASSERT_EQ(map->WriteResourceFile(), kVXNoErr);
  Bytes b = ReadAll(path);
  EXPECT_EQ(LoadBE32(&b[8]), 9u);    // data length: size + 4
  EXPECT_EQ(LoadBE32(&b[12]), 53u);  // map length
  uint32_t mapOffset = LoadBE32(&b[4]);
  EXPECT_EQ(LoadBE16(&b[mapOffset + 26]), 50u);  // name-list offset
  EXPECT_EQ(b.size(), 256u + 9u + 53u);
  delete map;

  auto* again = new TVXResourceMap(NewFile(path), false, false);
  ASSERT_EQ(again->Status(), kVXNoErr);
  TVXResource* got = nullptr;
  ASSERT_EQ(again->GetByName(FourCC("TEST"), TVXString255("ab"), &got), kVXNoErr);
  EXPECT_EQ(got->Id(), 128);
  EXPECT_EQ(got->Size(), 5u);
  EXPECT_EQ(std::memcmp(got->Data(), payload, 5), 0);
  got->Release();
  EXPECT_EQ(again->CountOf(FourCC("TEST")), 1);
  uint32_t type = 0;
  EXPECT_EQ(again->TypeAt(type, 1), kVXNoErr);
  EXPECT_EQ(type, FourCC("TEST"));
  EXPECT_EQ(again->TypeAt(type, 2), kVXErrResNotFound);
  delete again;
}

TEST_F(ResourceMapTest, ManyTypesAndResourcesRoundTrip) {
  std::string path = MakeEmptyFile("many.rsrc");
  auto* map = new TVXResourceMap(NewFile(path), true, false);
  const uint32_t types[] = {FourCC("AAAA"), FourCC("BBBB"), FourCC("CCCC")};
  for (int i = 0; i < 12; ++i) {
    std::string body(size_t(i + 1), char('a' + i));
    std::string name = i % 2 ? "n" + std::to_string(i) : "";
    TVXResource* r = NewResource(body.data(), uint32_t(body.size()), int16_t(100 + i), types[i % 3],
                                 name.c_str());
    ASSERT_EQ(map->Add(r), kVXNoErr);
    r->Release();
  }
  ASSERT_EQ(map->Update(), kVXNoErr);
  // A second rewrite from the file's own data gives the same bytes.
  Bytes first = ReadAll(path);
  ASSERT_EQ(map->WriteResourceFile(), kVXNoErr);
  EXPECT_EQ(ReadAll(path), first);
  delete map;

  auto* again = new TVXResourceMap(NewFile(path), false, false);
  ASSERT_EQ(again->Status(), kVXNoErr);
  for (int i = 0; i < 12; ++i) {
    TVXResource* r = nullptr;
    ASSERT_EQ(again->Get(types[i % 3], int16_t(100 + i), &r), kVXNoErr) << i;
    EXPECT_EQ(r->Size(), uint32_t(i + 1));
    EXPECT_EQ(static_cast<char*>(r->Data())[0], char('a' + i));
    EXPECT_STREQ(r->Name().Buffer(), i % 2 ? ("n" + std::to_string(i)).c_str() : "");
    r->Release();
  }
  delete again;
}

TEST_F(ResourceMapTest, ReferencesAndChangedResources) {
  std::string path = MakeEmptyFile("refs.rsrc");
  auto* map = new TVXResourceMap(NewFile(path), true, false);
  TVXResource* r = NewResource("abcd", 4, 1, FourCC("DATA"));
  map->Add(r);
  r->Release();
  ASSERT_EQ(map->Update(), kVXNoErr);

  TVXResource *a = nullptr, *b = nullptr;
  ASSERT_EQ(map->Get(FourCC("DATA"), 1, &a), kVXNoErr);
  ASSERT_EQ(map->Get(FourCC("DATA"), 1, &b), kVXNoErr);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->RefCount(), 2);
  EXPECT_EQ(a->Release(), 1);
  EXPECT_EQ(a->Release(), 0);  // deleted; the entry forgets it

  // A changed resource released to zero stays with the map (no dangling entry).
  ASSERT_EQ(map->Get(FourCC("DATA"), 1, &a), kVXNoErr);
  std::memcpy(a->Data(), "wxyz", 4);
  EXPECT_EQ(a->MarkChanged(), kVXNoErr);
  EXPECT_EQ(map->Detach(a), kVXErrResAttributes);
  a->Release();
  ASSERT_EQ(map->Get(FourCC("DATA"), 1, &b), kVXNoErr);
  EXPECT_EQ(std::memcmp(b->Data(), "wxyz", 4), 0);
  b->Release();
  ASSERT_EQ(map->Close(), kVXNoErr);
  delete map;
  Bytes file = ReadAll(path);
  EXPECT_EQ(std::string(file.begin() + 260, file.begin() + 264), "wxyz");
}

TEST_F(ResourceMapTest, WriteOneResourceInPlaceOrAtTheEnd) {
  std::string path = MakeEmptyFile("one.rsrc");
  auto* map = new TVXResourceMap(NewFile(path), true, false);
  TVXResource* r = NewResource("abcd", 4, 7, FourCC("DATA"));
  map->Add(r);
  EXPECT_EQ(map->WriteResource(r), kVXNoErr);             // no stored data: at the end
  EXPECT_EQ(map->WriteResource(r), kVXErrResAttributes);  // not changed any more
  r->Release();
  ASSERT_EQ(map->Update(), kVXNoErr);  // the map is dirty: rewritten whole
  delete map;
  auto* again = new TVXResourceMap(NewFile(path), false, false);
  TVXResource* got = nullptr;
  ASSERT_EQ(again->Get(FourCC("DATA"), 7, &got), kVXNoErr);
  EXPECT_EQ(std::memcmp(got->Data(), "abcd", 4), 0);
  got->Release();
  delete again;
}

TEST_F(ResourceMapTest, RemoveAndAttributes) {
  std::string path = MakeEmptyFile("remove.rsrc");
  auto* map = new TVXResourceMap(NewFile(path), true, false);
  TVXResource* a = NewResource("a", 1, 1, FourCC("AAAA"));
  TVXResource* b = NewResource("b", 1, 2, FourCC("AAAA"));
  TVXResource* c = NewResource("c", 1, 3, FourCC("BBBB"));
  map->Add(a);
  map->Add(b);
  map->Add(c);
  EXPECT_EQ(map->SetAttributes(a, kResProtected), kVXNoErr);
  EXPECT_EQ(map->Remove(a), kVXErrResProtected);
  EXPECT_EQ(map->MarkChanged(a), kVXErrResAttributes);
  EXPECT_EQ(a->SetInfo(9, nullptr), kVXErrResAttributes);
  EXPECT_EQ(map->Remove(c), kVXNoErr);
  EXPECT_EQ(map->CountTypes(), 1);
  EXPECT_TRUE(c->IsDetached());
  c->Release();
  EXPECT_EQ(map->Remove(c == nullptr ? a : b), kVXNoErr);
  b->Release();
  EXPECT_EQ(map->CountOf(FourCC("AAAA")), 1);
  map->SetAttributes(a, kResChanged);
  a->Release();
  ASSERT_EQ(map->Update(), kVXNoErr);
  delete map;
  auto* again = new TVXResourceMap(NewFile(path), false, false);
  EXPECT_EQ(again->CountTypes(), 1);
  EXPECT_EQ(again->CountOf(FourCC("AAAA")), 1);
  EXPECT_EQ(again->MapLength(), 30u + 8u + 12u);
  delete again;
}

TEST_F(ResourceMapTest, RenameKeepsOrGrowsTheName) {
  std::string path = MakeEmptyFile("rename.rsrc");
  auto* map = new TVXResourceMap(NewFile(path), true, false);
  TVXResource* r = NewResource("x", 1, 5, FourCC("NAME"), "long name");
  map->Add(r);
  uint32_t len = map->MapLength();
  TVXString255 shorter("short");
  EXPECT_EQ(r->SetInfo(6, &shorter), kVXNoErr);
  EXPECT_EQ(map->MapLength(), len);  // fits in place
  TVXString255 longer("a much longer name");
  EXPECT_EQ(r->SetInfo(6, &longer), kVXNoErr);
  EXPECT_EQ(map->MapLength(), len + 19);
  r->Release();
  ASSERT_EQ(map->Update(), kVXNoErr);
  delete map;
  auto* again = new TVXResourceMap(NewFile(path), false, false);
  TVXResource* got = nullptr;
  ASSERT_EQ(again->Get(FourCC("NAME"), 6, &got), kVXNoErr);
  EXPECT_STREQ(got->Name().Buffer(), "a much longer name");
  got->Release();
  delete again;
}

// A rename changes the map even when the attribute byte is then replaced
// without the changed bit (the data then need not be written): closing
// still writes the new name and id.
TEST_F(ResourceMapTest, RenameSurvivesClearedAttributes) {
  std::string path = MakeEmptyFile("rename_attrs.rsrc");
  auto* map = new TVXResourceMap(NewFile(path), true, false);
  TVXResource* r = NewResource("old", 3, 5, FourCC("NAME"), "before");
  map->Add(r);
  r->Release();
  ASSERT_EQ(map->Close(), kVXNoErr);
  delete map;

  struct Case {
    const char* name;  // fits in place or grows the block
  } cases[] = {{"after"}, {"a name longer than before"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    map = new TVXResourceMap(NewFile(path), true, false);
    ASSERT_EQ(map->Get(FourCC("NAME"), 5, &r), kVXNoErr);
    TVXString255 name(c.name);
    ASSERT_EQ(r->SetInfo(6, &name), kVXNoErr);
    void* data = VXMemMgr::NewPtr(3);
    std::memcpy(data, "new", 3);
    r->SetData(data, 3);
    ASSERT_EQ(r->MarkChanged(), kVXNoErr);
    ASSERT_EQ(r->SetAttributes(0), kVXNoErr);
    r->Release();
    ASSERT_EQ(map->Close(), kVXNoErr);
    delete map;

    auto* again = new TVXResourceMap(NewFile(path), false, false);
    TVXResource* got = nullptr;
    ASSERT_EQ(again->Get(FourCC("NAME"), 6, &got), kVXNoErr) << "the new id was lost";
    EXPECT_STREQ(got->Name().Buffer(), c.name);
    got->Release();
    EXPECT_EQ(again->Close(), kVXNoErr);
    delete again;
    // The next case renames id 6 back from this state.
    map = new TVXResourceMap(NewFile(path), true, false);
    ASSERT_EQ(map->Get(FourCC("NAME"), 6, &r), kVXNoErr);
    ASSERT_EQ(r->SetInfo(5, nullptr), kVXNoErr);
    r->Release();
    ASSERT_EQ(map->Close(), kVXNoErr);
    delete map;
  }
}

TEST_F(ResourceMapTest, UniqueIdSkipsTakenIds) {
  std::string path = MakeEmptyFile("unique.rsrc");
  auto* map = new TVXResourceMap(NewFile(path), true, false);
  std::srand(1234);
  int16_t candidate = int16_t(std::rand() & 0x3FFF);
  for (int16_t id : {candidate, int16_t(candidate + 1)}) {
    TVXResource* r = NewResource("x", 1, id, FourCC("UNIQ"));
    map->Add(r);
    r->Release();
  }
  std::srand(1234);
  EXPECT_EQ(map->UniqueId(FourCC("UNIQ")), candidate + 2);
  std::srand(1234);
  EXPECT_EQ(map->UniqueId(FourCC("NONE")), candidate);
  delete map;
}

TEST_F(ResourceMapTest, StringLists) {
  std::string path = MakeEmptyFile("strings.rsrc");
  auto* map = new TVXResourceMap(NewFile(path), true, false);
  const uint8_t list[] = {0, 2, 1, 'a', 2, 'b', 'c'};
  TVXResource* r = NewResource(list, sizeof list, 200, FourCC("STR#"));
  map->Add(r);
  r->Release();
  TVXString255 s;
  EXPECT_EQ(map->GetIndexedString(s, 200, 2, true), kVXNoErr);
  EXPECT_STREQ(s.Buffer(), "bc");
  EXPECT_EQ(map->GetIndexedString(s, 200, 3, true), kVXErrResNotFound);
  EXPECT_EQ(map->GetIndexedString(s, 200, 0, true), kVXErrResNotFound);
  EXPECT_EQ(GetIndexedStringInChain(s, 200, 1), kVXNoErr);
  EXPECT_STREQ(s.Buffer(), "a");
  int32_t n = 0;
  EXPECT_EQ(CountIndexedStringsInChain(n, 200), kVXNoErr);
  EXPECT_EQ(n, 2);
  // A list whose count promises more than its data holds.
  const uint8_t shortList[] = {0, 3, 1, 'a', 9, 'b'};
  TVXResource* bad = NewResource(shortList, sizeof shortList, 201, FourCC("STR#"));
  map->Add(bad);
  bad->Release();
  EXPECT_EQ(map->GetIndexedString(s, 201, 2, true), kVXErrResNotFound);
  delete map;
}

TEST_F(ResourceMapTest, ChainRegistryAndLostHandler) {
  std::string p1 = MakeEmptyFile("one.rsrc"), p2 = MakeEmptyFile("two.rsrc");
  auto* m1 = new TVXResourceMap(NewFile(p1), true, false);
  TVXResource* r = NewResource("1", 1, 1, FourCC("ONLY"));
  m1->Add(r);
  r->Release();
  auto* m2 = new TVXResourceMap(NewFile(p2), true, false);
  EXPECT_EQ(FirstResourceMap(), m2);
  TVXResource* got = nullptr;
  EXPECT_EQ(GetResourceInChain(FourCC("ONLY"), 1, &got), kVXNoErr);
  ASSERT_NE(got, nullptr);
  got->Release();
  EXPECT_EQ(GetResourceInFirstMap(FourCC("ONLY"), 1, &got), kVXErrResNotFound);

  // A resource no open map holds is not found.
  EXPECT_EQ(GetResourceInChain(FourCC("NONE"), 1, &got), kVXErrResNotFound);
  EXPECT_EQ(got, nullptr);

  int32_t index = m1->RegistryIndex();
  ASSERT_GE(index, 0);
  bool open = false;
  EXPECT_EQ(GetRegisteredMap(index, open), m1);
  EXPECT_TRUE(open);
  ASSERT_EQ(m1->Close(), kVXNoErr);
  delete m1;
  TVXResourceMap* reopened = GetRegisteredMap(index, open);
  ASSERT_NE(reopened, nullptr);
  EXPECT_FALSE(open);
  EXPECT_EQ(reopened->CountOf(FourCC("ONLY")), 1);
  EXPECT_EQ(GetRegisteredMap(99, open), nullptr);
}

TEST_F(ResourceMapTest, PurgeFreesOnlyWhatNobodyHolds) {
  std::string path = MakeEmptyFile("purge.rsrc");
  auto* map = new TVXResourceMap(NewFile(path), true, false);
  for (int16_t id = 1; id <= 3; ++id) {
    TVXResource* r = NewResource("abcdefgh", 8, id, FourCC("PURG"));
    map->Add(r);
    map->SetAttributes(r, kResPurgeable | kResChanged);
    r->Release();
  }
  ASSERT_EQ(map->Update(), kVXNoErr);
  TVXResource *held = nullptr, *loose = nullptr;
  map->Get(FourCC("PURG"), 1, &held);
  map->Get(FourCC("PURG"), 2, &loose);
  loose->AddRef();
  loose->Release();  // still held once
  uint32_t freed = 0;
  EXPECT_EQ(map->Purge(1000, freed), kVXNoErr);
  EXPECT_EQ(freed, 8u + 304u);  // only the third, which nobody holds
  EXPECT_EQ(static_cast<char*>(held->Data())[0], 'a');
  held->Release();
  loose->Release();
  delete map;
}

// Damaged files fail to open with a clear status and are left as they were.
TEST_F(ResourceMapTest, DamagedFilesAreRefused) {
  std::string good = MakeEmptyFile("good.rsrc");
  {
    auto* map = new TVXResourceMap(NewFile(good), true, false);
    TVXResource* r = NewResource("data", 4, 1, FourCC("DATA"), "nm");
    map->Add(r);
    r->Release();
    ASSERT_EQ(map->Update(), kVXNoErr);
    delete map;
  }
  const Bytes base = ReadAll(good);
  const uint32_t mapOff = LoadBE32(&base[4]);
  struct Case {
    const char* what;
    std::function<void(Bytes&)> damage;
  } cases[] = {
      {"map length below the header", [](Bytes& b) { bw::platform::StoreBE32(&b[12], 20); }},
      {"map past the end", [](Bytes& b) { bw::platform::StoreBE32(&b[4], 100000); }},
      {"type count too large", [&](Bytes& b) { bw::platform::StoreBE16(&b[mapOff + 28], 500); }},
      {"reference list outside",
       [&](Bytes& b) { bw::platform::StoreBE16(&b[mapOff + 30 + 6], 0x7000); }},
      {"name outside", [&](Bytes& b) { bw::platform::StoreBE16(&b[mapOff + 38 + 2], 0x6000); }},
      // Names that lie over the lists: a rename would write over them.
      {"name list inside the type list",
       [&](Bytes& b) { bw::platform::StoreBE16(&b[mapOff + 26], 28); }},
      {"name list inside a reference list",
       [&](Bytes& b) { bw::platform::StoreBE16(&b[mapOff + 26], 39); }},
      {"truncated", [](Bytes& b) { b.resize(10); }},
  };
  for (const auto& c : cases) {
    Bytes b = base;
    c.damage(b);
    std::string path = (bwtest::FreshDir("damaged") / "d.rsrc").string();
    WriteAll(path, b);
    auto* map = new TVXResourceMap(NewFile(path), true, false);
    EXPECT_EQ(map->Status(), kVXErrBadPosition) << c.what;
    EXPECT_FALSE(map->HasMap()) << c.what;
    delete map;
    EXPECT_EQ(ReadAll(path), b) << c.what;
  }
  // The same faults as files (tests/fixtures/bad/resource/), refused and
  // left as they were.
  for (const char* name : {"resource_map_name_list_in_type_list.rsrc",
                           "resource_map_name_list_in_reference_list.rsrc"}) {
    const std::string path = (bwtest::FreshDir("damaged") / name).string();
    const Bytes fixture = ReadAll(bwtest::Fixture(std::string("bad/resource/") + name).string());
    ASSERT_FALSE(fixture.empty()) << name;
    WriteAll(path, fixture);
    auto* map = new TVXResourceMap(NewFile(path), true, false);
    EXPECT_EQ(map->Status(), kVXErrBadPosition) << name;
    delete map;
    EXPECT_EQ(ReadAll(path), fixture) << name;
  }
  // Data whose stored length runs past the file: the map opens, the load fails.
  Bytes b = base;
  bw::platform::StoreBE32(&b[256], 5000);
  std::string path = (bwtest::FreshDir("damaged") / "len.rsrc").string();
  WriteAll(path, b);
  auto* map = new TVXResourceMap(NewFile(path), true, false);
  ASSERT_EQ(map->Status(), kVXNoErr);
  TVXResource* r = nullptr;
  EXPECT_EQ(map->Get(FourCC("DATA"), 1, &r), kVXErrBadPosition);
  EXPECT_EQ(r, nullptr);
  EXPECT_EQ(ReadAll(path), b);

  // A rewrite that cannot read the damaged data fails, and Close says so: the
  // map stays open with its changes and the file is left alone.
  TVXResource* added = NewResource("new", 3, 2, FourCC("DATA"));
  ASSERT_EQ(map->Add(added), kVXNoErr);
  added->Release();
  EXPECT_EQ(map->Close(), kVXErrBadPosition);
  EXPECT_TRUE(map->HasMap());
  EXPECT_EQ(map->CountOf(FourCC("DATA")), 2);
  delete map;
  EXPECT_EQ(ReadAll(path), b);
}

TEST_F(ResourceMapTest, MissingFileGivesNoMap) {
  std::string path = (bwtest::FreshDir("missing") / "none.rsrc").string();
  auto* map = new TVXResourceMap(NewFile(path), false, false);
  EXPECT_NE(map->Status(), kVXNoErr);
  EXPECT_EQ(FirstResourceMap(), nullptr);
  TVXResource* r = nullptr;
  EXPECT_EQ(map->Get(FourCC("DATA"), 1, &r), kVXErrResNotFound);
  delete map;
}

TEST_F(ResourceMapTest, PreloadAndChainReset) {
  std::string path = MakeEmptyFile("preload.rsrc");
  {
    auto* map = new TVXResourceMap(NewFile(path), true, false);
    TVXResource* r = NewResource("pre", 3, 1, FourCC("PREL"));
    map->Add(r);
    map->SetAttributes(r, kResPreload | kResChanged);
    r->Release();
    ASSERT_EQ(map->Update(), kVXNoErr);
    delete map;
  }
  // Damage the preloaded resource's stored length: a preloading open fails,
  // a plain one succeeds.
  Bytes b = ReadAll(path);
  bw::platform::StoreBE32(&b[256], 999);
  std::string damaged = (bwtest::FreshDir("preload") / "d.rsrc").string();
  WriteAll(damaged, b);
  auto* plain = new TVXResourceMap(NewFile(damaged), false, false);
  EXPECT_EQ(plain->Status(), kVXNoErr);
  auto* pre = new TVXResourceMap(NewFile(damaged), false, true);
  EXPECT_EQ(pre->Status(), kVXErrBadPosition);
  delete pre;
  auto* good = new TVXResourceMap(NewFile(path), false, true);
  ASSERT_EQ(good->Status(), kVXNoErr);
  EXPECT_EQ(FirstResourceMap(), good);
  EXPECT_EQ(ResetResourceChain(), kVXNoErr);
  EXPECT_EQ(FirstResourceMap(), nullptr);
  delete good;
  delete plain;
}

// The damaged resource files of tests/fixtures/bad/resource/: the map
// either refuses to open (no map, a bad-position status) or opens and
// refuses the one resource whose data lies; the sound resources stay
// readable and the file is never changed.
TEST_F(ResourceMapTest, DamagedFixtureFiles) {
  const uint32_t kData = FourCC("DATA");
  struct Case {
    const char* file;
    VXStatus open;   // Status() of the map
    VXStatus first;  // Get of resource 128 on a map that opened
  } cases[] = {
      {"good.rsrc", kVXNoErr, kVXNoErr},
      {"truncated_header.rsrc", kVXErrBadPosition, 0},
      {"truncated_map.rsrc", kVXErrBadPosition, 0},
      {"oversized_map_length.rsrc", kVXErrBadPosition, 0},
      {"oversized_data_offset.rsrc", kVXErrBadPosition, 0},
      {"type_count_too_large.rsrc", kVXErrBadPosition, 0},
      {"truncated_data.rsrc", kVXErrBadPosition, 0},
      {"oversized_resource_length.rsrc", kVXNoErr, kVXErrBadPosition},
  };
  for (const Case& c : cases) {
    const std::string path = bwtest::Fixture(std::string("bad/resource/") + c.file).string();
    const Bytes before = ReadAll(path);
    ASSERT_FALSE(before.empty()) << c.file;
    auto* map = new TVXResourceMap(NewFile(path), false, false);
    EXPECT_EQ(map->Status(), c.open) << c.file;
    EXPECT_EQ(map->HasMap(), c.open == kVXNoErr) << c.file;
    if (map->HasMap()) {
      TVXResource* r = nullptr;
      EXPECT_EQ(map->Get(kData, 128, &r), c.first) << c.file;
      EXPECT_EQ(r != nullptr, c.first == kVXNoErr) << c.file;
      if (r) r->Release();
      // The other resource's data is sound.
      TVXResource* second = nullptr;
      ASSERT_EQ(map->Get(kData, 129, &second), kVXNoErr) << c.file;
      ASSERT_EQ(second->Size(), 3u) << c.file;
      EXPECT_EQ(std::memcmp(second->Data(), "two", 3), 0) << c.file;
      second->Release();
    }
    delete map;
    EXPECT_EQ(ReadAll(path), before) << c.file << " was changed";
  }
}

// Two entries of a damaged (or hand-made) file that share name or data
// bytes: renaming or rewriting one leaves the other as it was.
TEST_F(ResourceMapTest, InPlaceWritesNeverChangeAnotherEntry) {
  const uint32_t kData = FourCC("DATA");
  std::string path = MakeEmptyFile("shared.rsrc");
  {
    auto* map = new TVXResourceMap(NewFile(path), true, false);
    TVXResource* a = NewResource("1111", 4, 1, kData, "aa");
    TVXResource* b = NewResource("2222", 4, 2, kData, "bb");
    map->Add(a);
    map->Add(b);
    a->Release();
    b->Release();
    ASSERT_EQ(map->Update(), kVXNoErr);
    delete map;
  }
  // The second entry takes the first one's name and data.
  Bytes bytes = ReadAll(path);
  const uint32_t mapOff = LoadBE32(&bytes[4]);
  const uint32_t first = mapOff + 38, second = first + 12;
  bw::platform::StoreBE16(&bytes[second + 2], LoadBE16(&bytes[first + 2]));
  bytes[second + 5] = bytes[first + 5];
  bytes[second + 6] = bytes[first + 6];
  bytes[second + 7] = bytes[first + 7];
  WriteAll(path, bytes);

  auto* map = new TVXResourceMap(NewFile(path), true, false);
  ASSERT_EQ(map->Status(), kVXNoErr);
  TVXResource* a = nullptr;
  ASSERT_EQ(map->Get(kData, 1, &a), kVXNoErr);
  TVXString255 shorter("c");
  ASSERT_EQ(a->SetInfo(1, &shorter), kVXNoErr);
  void* data = VXMemMgr::NewPtr(4);
  std::memcpy(data, "ABCD", 4);
  a->SetData(data, 4);
  ASSERT_EQ(map->MarkChanged(a), kVXNoErr);
  ASSERT_EQ(map->WriteResource(a), kVXNoErr);
  a->Release();
  ASSERT_EQ(map->Update(), kVXNoErr);
  delete map;

  auto* again = new TVXResourceMap(NewFile(path), false, false);
  ASSERT_EQ(again->Status(), kVXNoErr);
  struct Expect {
    int16_t id;
    const char* name;
    const char* data;
  } expect[] = {{1, "c", "ABCD"}, {2, "aa", "1111"}};
  for (const Expect& e : expect) {
    TVXResource* r = nullptr;
    ASSERT_EQ(again->Get(kData, e.id, &r), kVXNoErr) << e.id;
    EXPECT_STREQ(r->Name().Buffer(), e.name) << e.id;
    ASSERT_EQ(r->Size(), 4u) << e.id;
    EXPECT_EQ(std::memcmp(r->Data(), e.data, 4), 0) << e.id;
    r->Release();
  }
  delete again;
}

// Stored data comes from bytes the map keeps from an earlier read; after
// the map's own writes (in place, at the end, or the whole file) every
// resource loads as the file now holds it.
TEST_F(ResourceMapTest, LoadsMatchTheFileAcrossTheMapsOwnWrites) {
  const uint32_t kData = FourCC("DATA");
  // Sizes from empty to past the bytes kept at once, so that loads come
  // from kept bytes, straddle their end, or are read on their own.
  auto body = [](int16_t id, size_t size, char salt) {
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i) s[i] = char(id * 31 + int(i) + salt);
    return s;
  };
  std::vector<std::string> expect(41);
  std::string path = MakeEmptyFile("kept.rsrc");
  {
    auto* map = new TVXResourceMap(NewFile(path), true, false);
    for (int16_t id = 1; id <= 40; ++id) {
      const size_t size = id == 20 ? 9000 : size_t(id - 1) * 97;
      expect[size_t(id)] = body(id, size, 0);
      TVXResource* r = NewResource(expect[size_t(id)].data(), uint32_t(size), id, kData);
      ASSERT_EQ(map->Add(r), kVXNoErr);
      r->Release();
    }
    ASSERT_EQ(map->Update(), kVXNoErr);
    delete map;
  }
  auto check_all = [&](TVXResourceMap* map, const char* when) {
    for (int pass = 0; pass < 2; ++pass)
      for (int16_t n = 1; n <= 40; ++n) {
        const int16_t id = pass == 0 ? n : int16_t(41 - n);
        TVXResource* r = nullptr;
        ASSERT_EQ(map->Get(kData, id, &r), kVXNoErr) << when << " " << id;
        const std::string& want = expect[size_t(id)];
        ASSERT_EQ(r->Size(), want.size()) << when << " " << id;
        EXPECT_TRUE(want.empty() || std::memcmp(r->Data(), want.data(), want.size()) == 0)
            << when << " " << id;
        EXPECT_EQ(r->Release(), 0) << when << " " << id;
      }
  };
  auto rewrite = [&](TVXResourceMap* map, int16_t id, size_t size, char salt) {
    TVXResource* r = nullptr;
    ASSERT_EQ(map->Get(kData, id, &r), kVXNoErr) << id;
    expect[size_t(id)] = body(id, size, salt);
    void* data = VXMemMgr::NewPtr(uint32_t(size));
    std::memcpy(data, expect[size_t(id)].data(), size);
    r->SetData(data, uint32_t(size));
    ASSERT_EQ(map->MarkChanged(r), kVXNoErr);
    ASSERT_EQ(map->WriteResource(r), kVXNoErr);
    r->Release();
  };

  auto* reader = new TVXResourceMap(NewFile(path), false, false);
  ASSERT_EQ(reader->Status(), kVXNoErr);
  check_all(reader, "read only");
  delete reader;

  auto* map = new TVXResourceMap(NewFile(path), true, false);
  ASSERT_EQ(map->Status(), kVXNoErr);
  check_all(map, "opened");
  rewrite(map, 3, expect[3].size(), 1);  // in place, inside the kept bytes
  check_all(map, "written in place");
  rewrite(map, 4, 6000, 2);  // longer: at the end, past the size known before
  check_all(map, "written at the end");
  TVXResource* r = nullptr;
  ASSERT_EQ(map->Get(kData, 5, &r), kVXNoErr);
  expect[5] = body(5, 50, 3);
  void* data = VXMemMgr::NewPtr(50);
  std::memcpy(data, expect[5].data(), 50);
  r->SetData(data, 50);
  ASSERT_EQ(map->MarkChanged(r), kVXNoErr);
  r->Release();
  ASSERT_EQ(map->Update(), kVXNoErr);  // the whole file anew: every offset moves
  check_all(map, "rewritten whole");
  delete map;

  auto* again = new TVXResourceMap(NewFile(path), false, false);
  check_all(again, "reopened");
  delete again;
}
