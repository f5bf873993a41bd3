#include "app/services/StringTables.h"

#include "foundation/TextEncoding.h"
#include "foundation/VXBundle.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/file_block.h"
#include "platform/os/file_stamp.h"
#include "platform/os/memory.h"
#include "platform/os/paths.h"
#include "platform/os/record_bytes.h"

#include <expat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <tuple>
#include <utility>

namespace {

constexpr uint32_t kStrListType = 0x53545223;  // 'STR#'
const std::wstring kIndexedSection = L"Str#";

void replace_first(std::wstring& text, const std::wstring& from, const std::wstring& to) {
  const size_t at = text.find(from);
  if (at != std::wstring::npos) text.replace(at, from.size(), to);
}

std::wstring from_system(const std::string& bytes) {
  return SystemStringToWString(bytes);
}

// The length-prefixed form of `bytes`, cut at 255.
void to_pascal(const std::string& bytes, unsigned char out[256]) {
  const size_t n = std::min<size_t>(bytes.size(), 255);
  out[0] = static_cast<unsigned char>(n);
  std::memcpy(out + 1, bytes.data(), n);
}

std::string from_pascal(const unsigned char* text) {
  if (text == nullptr) return {};
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// Expat hands over attribute values as well-formed UTF-8, so they are
// decoded here directly: at start-up this runs for every entry of the four
// files, and the general converters' round trip through UTF-16 costs more
// than the parse.
std::wstring decode_utf8(const char* text) {
  std::wstring out;
  out.reserve(std::strlen(text));
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  while (*p != 0) {
    char32_t c = *p;
    if (c < 0x80) {
      out.push_back(static_cast<wchar_t>(c));
      ++p;
      continue;
    }
    int extra = 0;
    if (c >= 0xF0) {
      c &= 0x07;
      extra = 3;
    } else if (c >= 0xE0) {
      c &= 0x0F;
      extra = 2;
    } else if (c >= 0xC0) {
      c &= 0x1F;
      extra = 1;
    }
    ++p;
    for (; extra > 0 && (*p & 0xC0) == 0x80; --extra, ++p) c = (c << 6) | (*p & 0x3F);
    out.push_back(static_cast<wchar_t>(c));
  }
  return out;
}

}  // namespace

// The state of one file's reading. What the reading does to the tables (the
// categories made current and the entries stored, in order) is its steps: a
// step count, then per step a byte (1: category, 0: entry), the name, and for
// an entry its sequence number and text, coded as the record codes them
// (StringTables.h, "What earlier starts read").
struct StringFileParseContext {
  StringTables* tables = nullptr;
  StringTables::Section* section = nullptr;  // none until a usable "category"
  int32_t sequence = 0;
  bool substitute_product_placeholders = false;
  bool strip_first_ampersand = false;
  std::string* steps = nullptr;  // when the reading is recorded
  uint32_t step_count = 0;

  static bool read(StringTables* tables, std::string_view xml, bool substitute_product_placeholders,
                   bool strip_first_ampersand, std::string* steps);
  // Does to `tables` what the reading that recorded `steps` (held by
  // `bytes`) did. The steps are whole: checked when the record was read, or
  // coded by this run. The categories are made here; each one's entries are
  // left in the record as a run for the section's first use (fill).
  static void replay(StringTables* tables, const std::shared_ptr<const void>& bytes,
                     std::string_view steps) {
    bw::platform::RecordReader in(steps);
    uint32_t count = 0;
    in.u32(&count);
    StringTables::SectionState* section = nullptr;  // entries before a category are dropped
    size_t run_from = in.offset();
    auto end_run = [&](size_t at) {
      if (section != nullptr && at > run_from) {
        section->pending.push_back({bytes, steps.substr(run_from, at - run_from)});
        forget_index(*section);
      }
    };
    std::wstring name;
    for (uint32_t k = 0; k < count; ++k) {
      const size_t at = in.offset();
      uint8_t kind = 0;
      uint32_t sequence = 0;
      in.u8(&kind);
      if (kind == 1) {
        end_run(at);
        in.wide(&name);
        section = &tables->sections_[std::move(name)];
        run_from = in.offset();
        continue;
      }
      in.skip_wide();
      in.u32(&sequence);
      in.skip_wide();
    }
    end_run(in.offset());
  }

  // Stores a run of recorded entries into `entries`.
  static void play(StringTables::Section& entries, std::string_view run) {
    bw::platform::RecordReader in(run);
    auto next = entries.end();
    // Decoded once and moved into the entry it names.
    std::wstring name;
    while (!in.done()) {
      uint8_t kind = 0;
      uint32_t sequence = 0;
      if (!in.u8(&kind) || !in.wide(&name) || !in.u32(&sequence)) break;
      // The files list most keys in order: the place after the last entry
      // stored is the usual place of the next one, and a wrong hint only
      // costs the search it would have made anyway. (emplace_hint, not
      // try_emplace: that one searches twice. A key already there leaves
      // its node unused.)
      const auto it = entries.emplace_hint(next, std::piecewise_construct,
                                           std::forward_as_tuple(std::move(name)), std::tuple<>());
      it->second.sequence = int32_t(sequence);
      in.wide(&it->second.text);
      next = std::next(it);
    }
  }

  // The section's entries with its pending runs stored.
  static StringTables::Section& fill(StringTables::SectionState& section) {
    if (!section.pending.empty()) {
      for (const StringTables::RecordedRun& run : section.pending) play(section.entries, run.steps);
      section.pending = {};
      forget_index(section);
    }
    return section.entries;
  }

  static void forget_index(StringTables::SectionState& section) {
    section.index = {};
    section.stored = {};
  }

  // A name's hash by its characters, the same whether they are read from
  // the record or from a wide string.
  static uint32_t hash_step(uint32_t hash, uint32_t c) { return (hash ^ c) * 16777619u; }

  // Calls `visit` with the start of each entry's name (its length) in the
  // runs, in order. The runs are whole (see replay).
  template <typename Visit>
  static void for_each_pending_name(const StringTables::SectionState& section, Visit visit) {
    for (const StringTables::RecordedRun& run : section.pending) {
      bw::platform::RecordReader in(run.steps);
      while (!in.done()) {
        const char* name = run.steps.data() + in.offset() + 1;  // past the kind byte
        uint8_t kind = 0;
        uint32_t sequence = 0;
        if (!in.u8(&kind) || !in.skip_wide() || !in.u32(&sequence) || !in.skip_wide()) break;
        visit(name);
      }
    }
  }

  // The index of the section's pending runs (StringTables.h, SectionState):
  // a later definition of a name takes the slot of the earlier one.
  static void make_index(StringTables::SectionState& section) {
    using bw::platform::LoadBE32;
    size_t count = 0;
    for_each_pending_name(section, [&](const char*) { ++count; });
    size_t slots = 16;
    while (slots < 2 * count) slots *= 2;
    section.index.assign(slots, nullptr);
    section.stored.assign(slots, false);
    const size_t mask = slots - 1;
    for_each_pending_name(section, [&](const char* name) {
      const uint32_t n = LoadBE32(name);
      uint32_t hash = 2166136261u;
      for (size_t i = 0; i < n; ++i) hash = hash_step(hash, LoadBE32(name + 4 + 4 * i));
      size_t slot = hash & mask;
      for (const char* held; (held = section.index[slot]) != nullptr; slot = (slot + 1) & mask)
        if (std::memcmp(held, name, 4 + size_t(n) * 4) == 0) break;
      section.index[slot] = name;
    });
  }

  // The entry of `key` when a pending run defines it, stored into the
  // section's entries by the first call; null otherwise.
  static const StringTableEntry* find_pending(StringTables::SectionState& section,
                                              const std::wstring& key) {
    using bw::platform::LoadBE32;
    if (section.index.empty()) make_index(section);
    uint32_t hash = 2166136261u;
    for (const wchar_t c : key) hash = hash_step(hash, uint32_t(c));
    const size_t mask = section.index.size() - 1;
    size_t slot = hash & mask;
    const char* name = nullptr;
    for (; (name = section.index[slot]) != nullptr; slot = (slot + 1) & mask) {
      if (LoadBE32(name) != key.size()) continue;
      size_t i = 0;
      while (i < key.size() && LoadBE32(name + 4 + 4 * i) == uint32_t(key[i])) ++i;
      if (i == key.size()) break;
    }
    if (name == nullptr) return nullptr;
    if (section.stored[slot]) return &section.entries.find(key)->second;
    // As play stores it: the node of an earlier definition is kept.
    const char* at = name + 4 + 4 * size_t(key.size());
    StringTableEntry& entry = section.entries[key];
    entry.sequence = int32_t(LoadBE32(at));
    const uint32_t n = LoadBE32(at + 4);
    at += 8;
    entry.text.resize(n);
    for (uint32_t i = 0; i < n; ++i, at += 4) entry.text[i] = wchar_t(LoadBE32(at));
    section.stored[slot] = true;
    return &entry;
  }

  void record_step(bool category, const std::wstring& name, const std::wstring* text) {
    steps->push_back(char(category ? 1 : 0));
    bw::platform::PutWide(steps, name);
    if (text != nullptr) {
      bw::platform::PutU32(steps, uint32_t(sequence));
      bw::platform::PutWide(steps, *text);
    }
    ++step_count;
  }

  static const char* attribute(const char** attrs, const char* name) {
    for (; attrs[0] != nullptr; attrs += 2)
      if (std::strcmp(attrs[0], name) == 0) return attrs[1];
    return nullptr;
  }

  void start(const char* element, const char** attrs) {
    if (std::strcmp(element, "category") == 0) {
      const char* key = attribute(attrs, "key");
      if (key == nullptr || *key == '\0') return;
      std::wstring name = decode_utf8(key);
      if (steps != nullptr) record_step(true, name, nullptr);
      section = &fill(tables->sections_[std::move(name)]);
      sequence = 0;
      return;
    }
    if (std::strcmp(element, "string") != 0) return;
    const char* key = attribute(attrs, "key");
    const char* value = attribute(attrs, "value");
    if (key == nullptr || *key == '\0' || value == nullptr) return;
    const char* os = attribute(attrs, "os");
    if (os != nullptr && *os != '\0' && std::strcmp(os, "mac") != 0) return;
    if (section == nullptr) return;
    std::wstring text = decode_utf8(value);
    if (strip_first_ampersand) {
      const size_t amp = text.find(L'&');
      if (amp != std::wstring::npos) text.erase(amp, 1);
    }
    if (substitute_product_placeholders && text.find(L'{') != std::wstring::npos) {
      static const std::wstring short_name = decode_utf8(kShortProductName);
      static const std::wstring simple_name = decode_utf8(kSimpleProductName);
      static const std::wstring full_name = decode_utf8(kFullProductName);
      static const std::wstring year = decode_utf8(kCopyrightYear);
      replace_first(text, L"{ShortProductName}", short_name);
      replace_first(text, L"{SimpleProductName}", simple_name);
      replace_first(text, L"{FullProductName}", full_name);
      replace_first(text, L"{CopyrightYear}", year);
    }
    std::wstring name = decode_utf8(key);
    if (steps != nullptr) record_step(false, name, &text);
    // A later definition replaces the earlier one whole, sequence included.
    (*section)[std::move(name)] = StringTableEntry{sequence, std::move(text)};
    ++sequence;
  }
};

namespace {

void XMLCALL on_start(void* user, const XML_Char* name, const XML_Char** attrs) {
  static_cast<StringFileParseContext*>(user)->start(name, attrs);
}

}  // namespace

bool StringFileParseContext::read(StringTables* tables, std::string_view xml,
                                  bool substitute_product_placeholders, bool strip_first_ampersand,
                                  std::string* steps) {
  StringFileParseContext context;
  context.tables = tables;
  context.substitute_product_placeholders = substitute_product_placeholders;
  context.strip_first_ampersand = strip_first_ampersand;
  context.steps = steps;
  if (steps != nullptr) steps->assign(4, '\0');  // the count, known at the end
  XML_Parser parser = XML_ParserCreate("UTF-8");
  if (parser == nullptr) return false;
  XML_SetUserData(parser, &context);
  XML_SetStartElementHandler(parser, &on_start);
  const bool ok = XML_Parse(parser, xml.data(), static_cast<int>(xml.size()), 1) == XML_STATUS_OK;
  XML_ParserFree(parser);
  if (steps != nullptr) bw::platform::StoreBE32(steps->data(), context.step_count);
  return ok;
}

bool StringTables::ReadText(std::string_view xml, bool substitute_product_placeholders,
                            bool strip_first_ampersand) {
  return StringFileParseContext::read(this, xml, substitute_product_placeholders,
                                      strip_first_ampersand, nullptr);
}

bool StringTables::ReadFile(const std::string& path, bool substitute_product_placeholders,
                            bool strip_first_ampersand) {
  std::string text;
  return bw::platform::ReadWholeFile(path, &text) &&
         ReadText(text, substitute_product_placeholders, strip_first_ampersand);
}

// The record of what earlier starts read (StringTables.h, "What earlier
// starts read").
//
// The file: "BWST", the layout's version, the four product texts, the entry
// count, then per file read its path, its two options as a byte (bit 0:
// product placeholders, bit 1: first ampersand stripped), size,
// modification and change times, inode, device, the step count and the
// steps: a byte (1: category, 0: entry), the name, and for an entry its
// sequence number and text. Numbers big-endian; the path and the product
// texts as a 32-bit length and their bytes, names and texts as a 32-bit
// length and their characters in UTF-32 big-endian.
namespace {
namespace string_record {

constexpr uint32_t kMagic = 0x42575354;  // 'BWST'
constexpr uint32_t kLayout = 1;

struct Entry {
  bw::platform::FileStamp stamp;
  // The steps (StringFileParseContext) as the record codes them, in
  // `bytes`: the record as read, or their coding by this run's parse. The
  // tables' pending runs share the bytes.
  std::shared_ptr<const void> bytes;
  std::string_view steps;
};

struct Record {
  bool read = false;
  // Keyed by the options' byte followed by the path.
  std::map<std::string, Entry> entries;
  int64_t settle_ns = bw::platform::kStampSettleNs;
};

Record& record() {
  static Record r;
  return r;
}

std::string record_path() {
  return bw::platform::UserCacheDir() + "/string-tables";
}

std::string entry_key(const std::string& path, bool substitute, bool strip) {
  std::string key(1, char((substitute ? 1 : 0) | (strip ? 2 : 0)));
  key += path;
  return key;
}

const char* const kProductTexts[] = {kShortProductName, kSimpleProductName, kFullProductName,
                                     kCopyrightYear};

// The entries of `record`; false when it is damaged anywhere or was made for
// another layout or other product names.
bool parse(const bw::platform::FileBlock& record, std::map<std::string, Entry>* out) {
  const std::string_view bytes = record.bytes;
  bw::platform::RecordReader in(bytes);
  uint32_t magic = 0, layout = 0, count = 0;
  if (!in.u32(&magic) || magic != kMagic || !in.u32(&layout) || layout != kLayout) return false;
  for (const char* product : kProductTexts) {
    std::string text;
    if (!in.text(&text) || text != product) return false;
  }
  if (!in.u32(&count)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    std::string key;
    uint8_t options = 0;
    Entry e;
    uint32_t steps = 0;
    if (!in.text(&key) || !in.u8(&options) || options > 3 || !in.stamp(&e.stamp)) return false;
    // The steps are checked here and decoded only when a file is replayed.
    const size_t from = in.offset();
    if (!in.u32(&steps)) return false;
    for (uint32_t k = 0; k < steps; ++k) {
      uint8_t kind = 0;
      uint32_t sequence = 0;
      if (!in.u8(&kind) || kind > 1 || !in.skip_wide()) return false;
      if (kind == 0 && (!in.u32(&sequence) || !in.skip_wide())) return false;
    }
    e.bytes = record.holder;
    e.steps = bytes.substr(from, in.offset() - from);
    key.insert(key.begin(), char(options));
    (*out)[std::move(key)] = std::move(e);
  }
  return in.done();
}

std::string bytes_of(const std::map<std::string, Entry>& entries) {
  using bw::platform::PutText;
  using bw::platform::PutU32;
  std::string out;
  PutU32(&out, kMagic);
  PutU32(&out, kLayout);
  for (const char* product : kProductTexts) PutText(&out, product);
  PutU32(&out, uint32_t(entries.size()));
  for (const auto& [key, e] : entries) {
    PutText(&out, key.substr(1));
    out.push_back(key[0]);
    bw::platform::PutStamp(&out, e.stamp);
    out.append(e.steps);
  }
  return out;
}

void read_record() {
  Record& r = record();
  if (r.read) return;
  r.read = true;
  bw::platform::FileBlock bytes;
  if (!bw::platform::ReadFileBlock(record_path(), &bytes)) return;
  std::map<std::string, Entry> entries;
  if (parse(bytes, &entries)) r.entries = std::move(entries);
}

// Writes the record, keeping the entries whose files are still as recorded.
void save_record() {
  Record& r = record();
  std::erase_if(r.entries, [](const auto& entry) {
    bw::platform::FileStamp now;
    return !bw::platform::ReadFileStamp(entry.first.substr(1), &now) ||
           !(now == entry.second.stamp);
  });
  const std::string bytes = bytes_of(r.entries);
  bw::platform::WriteFileUnlessHolding(record_path(), bytes.data(), bytes.size());
}

}  // namespace string_record
}  // namespace

void StringTables::LoadFile(const char* fileName, bool substitute_product_placeholders,
                            bool strip_first_ampersand) {
  using namespace string_record;
  TVXStringUTF8 found;
  TVXStringUTF8 name;
  name.AssignUTF8(fileName);
  if (!FindBundleResourcePath(name, found)) return;
  const std::string path = found.UTF8CString();
  read_record();
  Record& r = record();
  const std::string key = entry_key(path, substitute_product_placeholders, strip_first_ampersand);
  bw::platform::FileStamp stamp;
  const bool stamped = bw::platform::ReadFileStamp(path, &stamp);
  if (const auto it = r.entries.find(key);
      stamped && it != r.entries.end() && it->second.stamp == stamp) {
    StringFileParseContext::replay(this, it->second.bytes, it->second.steps);
    return;
  }
  std::string steps;
  std::string text;
  const bool ok = bw::platform::ReadWholeFile(path, &text) &&
                  StringFileParseContext::read(this, text, substitute_product_placeholders,
                                               strip_first_ampersand, &steps);
  // Recorded only when it was read whole, had been left alone a while and
  // did not change while it was read.
  if (ok && stamped && bw::platform::StampHeldWhileRead(path, stamp, r.settle_ns)) {
    auto coded = std::make_shared<const std::string>(std::move(steps));
    r.entries[key] = Entry{stamp, coded, *coded};
    save_record();
  } else if (r.entries.erase(key) != 0) {
    save_record();
  }
}

const StringTables::Section* StringTables::FindSection(const std::wstring& section) const {
  const auto it = sections_.find(section);
  return it == sections_.end() ? nullptr : &StringFileParseContext::fill(it->second);
}

int32_t StringTables::SectionSize(const std::wstring& section) const {
  const Section* s = FindSection(section);
  return s != nullptr ? int32_t(s->size()) : 0;
}

const StringTableEntry* StringTables::Find(const std::wstring& section,
                                           const std::wstring& key) const {
  const auto found = sections_.find(section);
  if (found == sections_.end()) return nullptr;
  SectionState& s = found->second;
  if (!s.pending.empty())
    if (const StringTableEntry* entry = StringFileParseContext::find_pending(s, key)) return entry;
  const auto it = s.entries.find(key);
  return it == s.entries.end() ? nullptr : &it->second;
}

std::wstring StringTables::Lookup(const std::wstring& section, const std::wstring& key) const {
  const StringTableEntry* entry = Find(section, key);
  return entry != nullptr ? entry->text : Placeholder(key);
}

bool StringTables::Contains(const std::wstring& section, const std::wstring& key) const {
  return Find(section, key) != nullptr;
}

namespace {

struct StringServicesState {
  std::unique_ptr<StringTables> tables;
  std::unique_ptr<CStringSubstitution> substitution;
  bool opening_substitution = false;
  // Reached at exit only by a program that ends without the shutdown's
  // teardown: the resource files' state may be gone by then, and the
  // system closes the file anyway.
  ~StringServicesState();
};

// Set while the state above is destroyed at exit.
bool g_exiting = false;

StringServicesState::~StringServicesState() {
  g_exiting = true;
  substitution.reset();
}

StringServicesState& string_state() {
  static StringServicesState s;
  return s;
}

}  // namespace

StringTables& GetStringTables() {
  auto& s = string_state();
  if (!s.tables) {
    s.tables = std::make_unique<StringTables>();
    for (const StringFileSpec& file : kStringFiles)
      s.tables->LoadFile(file.name, file.substitute_product_placeholders,
                         file.strip_first_ampersand);
  }
  return *s.tables;
}

void ReleaseStringTables() {
  string_state().tables.reset();
}

bool lookup_string(const char* section, const char* key, TVXStringUTF8* out) {
  const std::wstring s = UTF8ToWString(section != nullptr ? section : "");
  const std::wstring k = UTF8ToWString(key != nullptr ? key : "");
  const StringTableEntry* entry = GetStringTables().Find(s, k);
  if (entry == nullptr) return false;
  if (out != nullptr) *out = entry->text;
  return true;
}

std::string painting_suffix() {
  return WStringToUTF8(GetStringTables().Lookup(L"Canvas", L"Painting Suffix"));
}

std::wstring MakeIndexedStringKey(int16_t table, int16_t index) {
  // The digits std::to_wstring gives, without the wide printf it goes
  // through: a start makes a hundred of these keys.
  wchar_t text[16];
  wchar_t* const end = text + 16;
  wchar_t* at = end;
  auto put = [&at](int16_t value) {
    unsigned magnitude = value < 0 ? unsigned(-int(value)) : unsigned(value);
    do {
      *--at = wchar_t(L'0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) *--at = L'-';
  };
  put(index);
  *--at = L'_';
  put(table);
  return std::wstring(at, end);
}

std::string GetIndString(int16_t table, int16_t index) {
  if (index < 1) return {};
  bw::platform::Handle h = GetResource(kStrListType, table);
  if (h == nullptr) return {};
  const auto* bytes = reinterpret_cast<const unsigned char*>(*h);
  const size_t size = static_cast<size_t>(bw::platform::GetHandleSize(h));
  std::string out;
  // A count, then length-prefixed strings; a list cut short ends early.
  if (size >= 2) {
    const int count = (bytes[0] << 8) | bytes[1];
    size_t at = 2;
    for (int i = 1; i <= count && at < size; ++i) {
      const size_t n = bytes[at];
      if (at + 1 + n > size) break;
      if (i == index) {
        out.assign(reinterpret_cast<const char*>(bytes + at + 1), n);
        break;
      }
      at += 1 + n;
    }
  }
  ReleaseResource(h);
  return out;
}

bool LookupIndexedString(std::wstring& out, int16_t table, int16_t index) {
  const std::wstring key = MakeIndexedStringKey(table, index);
  const StringTableEntry* entry = GetStringTables().Find(kIndexedSection, key);
  if (entry != nullptr) {
    out = entry->text;
    return true;
  }
  out = StringTables::Placeholder(key);
  const std::string resource = GetIndString(table, index);
  if (!resource.empty()) {
    out = from_system(resource);
    return true;
  }
  if (CStringSubstitution* substitution = GetStringSubstitution()) {
    unsigned char text[256] = {0};
    if (substitution->GetIndexedPString(table, index, nullptr, text) && text[0] != 0) {
      out = from_system(from_pascal(text));
      return true;
    }
  }
  return false;
}

bool HasIndexedString(int16_t table, int16_t index) {
  return GetStringTables().Contains(kIndexedSection, MakeIndexedStringKey(table, index));
}

bool LoadIndexedStringWide(TVXStringUTF8& out, int16_t table, int16_t index) {
  std::wstring text;
  const bool found = LookupIndexedString(text, table, index);
  out = text;
  return found;
}

bool localized_string(int16_t table, int16_t index, TVXStringUTF8* out) {
  TVXStringUTF8 text;
  if (!LoadIndexedStringWide(text, table, index)) return false;
  if (out != nullptr) *out = text;
  return true;
}

TVXStringUTF8 localized_string_or(int16_t table, int16_t index, const char* fallback) {
  TVXStringUTF8 text;
  if (!localized_string(table, index, &text)) text.AssignUTF8(fallback);
  return text;
}

TVXStringUTF8 load_indexed_string(int16_t table, int16_t index) {
  TVXStringUTF8 text;
  LoadIndexedStringWide(text, table, index);
  return text;
}

bool LoadLocalizedString(unsigned char out[256], int16_t table, int16_t index) {
  std::wstring text;
  const bool found = LookupIndexedString(text, table, index);
  wide_to_pascal_string(out, text);
  return found;
}

std::string localized_system_string(int16_t table, int16_t index) {
  std::wstring text;
  if (!LookupIndexedString(text, table, index)) return {};
  return WStringToSystemString(text);
}

std::wstring pascal_to_wide_string(const unsigned char* text) {
  return from_system(from_pascal(text));
}

void wide_to_pascal_string(unsigned char out[256], const std::wstring& text) {
  to_pascal(WStringToSystemString(text), out);
}

// --- CStringSubstitution -----------------------------------------------------

CStringSubstitution::CStringSubstitution() = default;

CStringSubstitution::~CStringSubstitution() {
  if (resource_file_ >= 0 && owns_file_ && !g_exiting) CloseResFile(resource_file_);
}

void CStringSubstitution::OpenResourceFile() {
  if (resource_file_ >= 0) return;
  TVXStringUTF8 name;
  if (!LoadIndexedStringWide(name, 4000, 3)) return;
  const ResFileRefNum saved = CurResFile();
  TVXStringUTF8 path;
  if (FindBundleResourcePath(name, path)) {
    // The file may be one the application has open already (its own
    // resources): that one is shared, and closed by its opener.
    owns_file_ = FindOpenResFile(path, true) <= 0;
    const ResFileRefNum ref = OpenResourceFileForPath(path, false, true, false);
    if (ref > 0) resource_file_ = ref;
  }
  UseResFile(saved);
}

bool CStringSubstitution::GetIndexedPString(int16_t table, int16_t index,
                                            const unsigned char* reference,
                                            unsigned char out[256]) {
  unsigned char candidate[256] = {0};
  const bool resolved = reference != nullptr && reference[0] != 0 &&
                        ResolvePString(reference, candidate) && candidate[0] != 0;
  if (!resolved) {
    // The numbered string of the substitution file and the files opened
    // before it. Without a file nothing is asked, so the current file's
    // chain is never taken for the substitution file's.
    candidate[0] = 0;
    if (resource_file_ < 0) return false;
    ResFileScope scope(resource_file_, true);
    to_pascal(GetIndString(table, index), candidate);
  }
  if (candidate[0] == 0) return false;
  std::memcpy(out, candidate, candidate[0] + 1u);
  return true;
}

bool CStringSubstitution::EmbeddedDefaultText(const std::string& name, unsigned char out[256]) {
  constexpr size_t kHead = 19;
  constexpr size_t kTail = 6;
  if (name.size() <= kHead + kTail) return false;
  // The length byte holds at most 255: a longer default is cut there.
  to_pascal(name.substr(kHead, name.size() - kHead - kTail), out);
  return true;
}

bool CStringSubstitution::Resolve(const std::string& name, std::string& out) {
  const auto cached = cache_.find(name);
  if (cached != cache_.end()) {
    out = cached->second;
    return true;
  }
  out = name;
  if (name.compare(0, 7, "<str t=") != 0) return false;
  short table = 0;
  short index = 0;
  if (std::sscanf(name.c_str(), "<str t=%5hd i=%3hd>", &table, &index) != 2) return false;
  unsigned char text[256] = {0};
  if (!GetIndexedPString(table, index, nullptr, text) && !EmbeddedDefaultText(name, text))
    to_pascal(name, text);
  out = from_pascal(text);
  return true;
}

bool CStringSubstitution::ResolvePString(const unsigned char* name, unsigned char out[256]) {
  std::string resolved;
  const bool ok = Resolve(from_pascal(name), resolved);
  to_pascal(resolved, out);
  return ok;
}

bool CStringSubstitution::ResolveAndRemember(const std::string& name, std::string& out,
                                             CReverseLookup& lookup) {
  const bool ok = Resolve(name, out);
  lookup.Add(out, name);
  return ok;
}

void CReverseLookup::Add(const std::string& display, const std::string& stored) {
  stored_names_[display] = stored;
}

std::string CReverseLookup::Lookup(const std::string& display) const {
  const auto it = stored_names_.find(display);
  if (it == stored_names_.end()) return display;
  return it->second.substr(0, 255);
}

namespace {

struct VariantSubstitutionParse {
  XML_Parser parser = nullptr;
  long table = -1;
  long index = -1;
  bool found = false;
};

void XMLCALL variant_substitution_start(void* data, const XML_Char* element,
                                        const XML_Char** attributes) {
  auto* p = static_cast<VariantSubstitutionParse*>(data);
  if (std::strcmp(element, "format-control-parameters") != 0) return;
  for (int i = 0; attributes[i] != nullptr && attributes[i + 1] != nullptr && !p->found; i += 2) {
    char* end = nullptr;
    const long value = std::strtol(attributes[i + 1], &end, 10);
    const bool number = end != attributes[i + 1];
    if (number && std::strcmp(attributes[i], "substitution-table") == 0) p->table = value;
    if (number && std::strcmp(attributes[i], "substitution-index") == 0) p->index = value;
    p->found = p->table != -1 && p->index != -1;
  }
  if (p->found) XML_StopParser(p->parser, XML_FALSE);
}

}  // namespace

bool ReadVariantSubstitution(const std::string& path, int16_t* table, int16_t* index) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  VariantSubstitutionParse p;
  p.parser = XML_ParserCreate("ISO-8859-1");
  if (p.parser == nullptr) return false;
  XML_SetUserData(p.parser, &p);
  XML_SetStartElementHandler(p.parser, &variant_substitution_start);
  bool parsed = true;
  char block[1024];
  while (parsed && !p.found) {
    in.read(block, sizeof block);
    const std::streamsize n = in.gcount();
    const bool last = n < std::streamsize(sizeof block);
    const XML_Status status = XML_Parse(p.parser, block, int(n), last ? XML_TRUE : XML_FALSE);
    // Stopping once both numbers are known is not a parse error.
    parsed = status != XML_STATUS_ERROR || p.found;
    if (last) break;
  }
  XML_ParserFree(p.parser);
  if (!parsed || !p.found) return false;
  *table = int16_t(p.table);
  *index = int16_t(p.index);
  return true;
}

CStringSubstitution* GetStringSubstitution() {
  auto& s = string_state();
  if (!s.substitution) {
    s.substitution = std::make_unique<CStringSubstitution>();
    // Opening asks numbered string 4000/3, which may come back here: the
    // service exists by then and answers from no file.
    if (!s.opening_substitution) {
      s.opening_substitution = true;
      s.substitution->OpenResourceFile();
      s.opening_substitution = false;
    }
  }
  return s.substitution.get();
}

bool IsStringSubstitutionAvailable() {
  const CStringSubstitution* substitution = GetStringSubstitution();
  return substitution != nullptr && substitution->IsFileOpen();
}

std::string CStringSubstitution::MakeReference(int16_t table, int16_t index) {
  char text[32];
  std::snprintf(text, sizeof text, "<str t=%05hd i=%03hd>", table, index);
  return text;
}

bool CStringSubstitution::ParseReference(const std::string& text, int16_t* table, int16_t* index) {
  if (text.compare(0, 7, "<str t=") != 0) return false;
  short t = 0;
  short i = 0;
  if (std::sscanf(text.c_str(), "<str t=%5hd i=%3hd>", &t, &i) != 2) return false;
  *table = t;
  *index = i;
  return true;
}

bool CStringSubstitution::ResolveWide(const std::string& name, std::wstring& out,
                                      CReverseLookup& lookup) {
  std::string text;
  const bool ok = ResolveAndRemember(name, text, lookup);
  out = from_system(text);
  return ok;
}

bool CStringSubstitution::ResolveCString(const char* text, unsigned char out[256]) {
  std::string resolved;
  const bool ok = Resolve(text == nullptr ? std::string() : std::string(text), resolved);
  to_pascal(resolved, out);
  return ok;
}

bool CStringSubstitution::GetIndexedString(int16_t table, int16_t index, const std::string& key,
                                           std::string& out) {
  unsigned char reference[256] = {0};
  to_pascal(key, reference);
  unsigned char text[256] = {0};
  if (!GetIndexedPString(table, index, reference, text)) return false;
  out = from_pascal(text);
  return true;
}

bool FindStringTableReference(CStringSubstitution& substitution, const std::string& text,
                              int16_t table, std::string* reference) {
  reference->clear();
  for (int index = 1; index <= INT16_MAX; ++index) {
    unsigned char entry[256] = {0};
    if (!substitution.GetIndexedPString(table, int16_t(index), nullptr, entry) || entry[0] == 0)
      break;
    if (from_pascal(entry) == text) {
      *reference = CStringSubstitution::MakeReference(table, int16_t(index));
      return true;
    }
  }
  return false;
}

void DeleteStringSubstitution() {
  string_state().substitution.reset();
}

void reset_string_tables_for_tests() {
  auto& s = string_state();
  s.substitution.reset();
  s.tables.reset();
  s.opening_substitution = false;
  string_record::record() = {};
}

void set_string_record_settling_for_tests(int64_t ns) {
  string_record::record().settle_ns = ns < 0 ? bw::platform::kStampSettleNs : ns;
}

namespace Quarn::Brushwerk::Utility {

std::wstring GetTableStringWide(const StringTables& tables, const std::wstring& key,
                                wchar_t separator) {
  const size_t at = key.find(separator);
  if (at == std::wstring::npos) return key;
  return tables.Lookup(key.substr(0, at), key.substr(at + 1));
}

std::wstring GetTableString(const StringTables& tables, const std::string& key) {
  return GetTableStringWide(tables, SystemStringToWString(key), L'|');
}

}  // namespace Quarn::Brushwerk::Utility
