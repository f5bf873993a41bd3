// Every text the application shows: the string tables read from the bundle's
// XML string files (section and key), the numbered strings of the older core
// (table and index) and the substitution of stored name references.
//
// The tables are read once, on the first GetStringTables(), from four files in
// a fixed order; a later file replaces entries of an earlier one. A missing
// file is skipped and a missing entry reads as its key between two "~": that
// placeholder is how callers notice a missing text. Main thread only.
#pragma once

#include "foundation/TVXStringUTF8.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct StringTableEntry {
  // The entry's place among the accepted "string" elements of its category
  // block in the file that defined it, from 0.
  int32_t sequence = 0;
  std::wstring text;
};

class StringTables {
 public:
  using Section = std::map<std::wstring, StringTableEntry>;

  // Finds `fileName` among the bundle's resources (the preferred
  // localisation's folder first) and reads it; a file not found is skipped.
  void LoadFile(const char* fileName, bool substitute_product_placeholders,
                bool strip_first_ampersand);
  // Reads the file at `path`. Parse errors are not reported: entries read
  // before the error stay. False when the file cannot be read or is not
  // well-formed.
  bool ReadFile(const std::string& path, bool substitute_product_placeholders,
                bool strip_first_ampersand);
  // The same on a text already in memory (UTF-8).
  bool ReadText(std::string_view xml, bool substitute_product_placeholders,
                bool strip_first_ampersand);

  // The entry's text, or "~" + key + "~" when the section or key is missing.
  std::wstring Lookup(const std::wstring& section, const std::wstring& key) const;
  bool Contains(const std::wstring& section, const std::wstring& key) const;
  const StringTableEntry* Find(const std::wstring& section, const std::wstring& key) const;
  const Section* FindSection(const std::wstring& section) const;
  // How many entries the section holds; 0 for a section the files never
  // named. Such a section is not made: an empty and a missing section
  // answer alike to every query, and the lists that count a section hold
  // the tables read-only.
  int32_t SectionSize(const std::wstring& section) const;

  // What Lookup answers for a missing key.
  static std::wstring Placeholder(const std::wstring& key) { return L"~" + key + L"~"; }

 private:
  friend struct StringFileParseContext;
  // Entries of the record (StringTables.cpp, "What earlier starts read") in
  // the layout it keeps them, with the bytes that hold them.
  struct RecordedRun {
    std::shared_ptr<const void> bytes;
    std::string_view steps;
  };
  // A section read from the record keeps its entries there until they are
  // needed: most sections are never asked for in a run, and of the numbered
  // strings a start asks for a few dozen of some nine hundred. `pending` is
  // stored into `entries` first, in order, by whatever reads the whole
  // section or writes it. Find of one key stores only that key's entry: it
  // looks the key up in `index`, which holds, per key of the pending runs,
  // where its last definition starts (the one the runs played in order would
  // leave), and marks the entry `stored`. A key of no pending run is
  // answered by `entries`. The index is made on the first such Find, and
  // forgotten when a run is added or the runs are stored. (Main thread
  // only: a look-up may change these.)
  struct SectionState {
    Section entries;
    std::vector<RecordedRun> pending;
    // Open addressing, a power of two slots, linear probing: each slot the
    // start of a recorded entry's name (its length), or null.
    std::vector<const char*> index;
    std::vector<bool> stored;
  };
  mutable std::map<std::wstring, SectionState> sections_;
};

// The text of `key` in `section` (both UTF-8); false when there is none
// (`out`, when not null, is left alone then).
bool lookup_string(const char* section, const char* key, TVXStringUTF8* out);
// The "Canvas" / "Painting Suffix" text.
std::string painting_suffix();

// The four string files in the order they are read.
struct StringFileSpec {
  const char* name;
  bool substitute_product_placeholders;
  bool strip_first_ampersand;
};
inline constexpr StringFileSpec kStringFiles[] = {
    {"VED_EdadezUrad.xml", false, false},
    {"BrushwerkStrings.xml", false, false},
    {"BrandedStrings.xml", true, false},
    {"StringData.xml", false, false},
};

// The application's names that replace the branded placeholders.
inline constexpr const char* kShortProductName = "Brushwerk";
inline constexpr const char* kSimpleProductName = "Brushwerk";
inline constexpr const char* kFullProductName = "Brushwerk";
inline constexpr const char* kCopyrightYear = "2026";

// The process's tables: created, and the four files read, on first use.
StringTables& GetStringTables();
// Deletes the tables; the next GetStringTables reads the files again.
void ReleaseStringTables();

namespace Quarn::Brushwerk::Utility {

// The entry named by the text before and after the first `separator` (the
// entry name may hold further separators); the text unchanged without one.
// A missing entry gives the tables' placeholder.
std::wstring GetTableStringWide(const StringTables& tables, const std::wstring& key,
                                wchar_t separator);
// A key in the system encoding, with '|'.
std::wstring GetTableString(const StringTables& tables, const std::string& key);

}  // namespace Quarn::Brushwerk::Utility

// --- Numbered strings --------------------------------------------------------

// "<table>_<index>" in decimal, minus signs kept: the key of a numbered string
// in section "Str#".
std::wstring MakeIndexedStringKey(int16_t table, int16_t index);
// Section "Str#" first, then the 'STR#' resources of the current resource
// chain, then the substitution file. False (and the placeholder in `out`)
// when none has a non-empty text.
bool LookupIndexedString(std::wstring& out, int16_t table, int16_t index);
// Whether section "Str#" holds the entry; the resources are not asked.
bool HasIndexedString(int16_t table, int16_t index);
bool LoadIndexedStringWide(TVXStringUTF8& out, int16_t table, int16_t index);
// The same for callers that want only a found text: false when the entry is
// missing (`out`, when not null, is left alone then).
bool localized_string(int16_t table, int16_t index, TVXStringUTF8* out);
// Entry `index` of numbered table `table`, or `fallback` when it is missing.
TVXStringUTF8 localized_string_or(int16_t table, int16_t index, const char* fallback);
// The entry's text, the placeholder when it is missing.
TVXStringUTF8 load_indexed_string(int16_t table, int16_t index);
// The same as a length-prefixed string in the system encoding, cut at 255
// bytes (whole characters: the system encoding is single-byte).
bool LoadLocalizedString(unsigned char out[256], int16_t table, int16_t index);
// The same as system-encoding bytes (an alert's parameter text); empty when
// the entry is missing.
std::string localized_system_string(int16_t table, int16_t index);

std::wstring pascal_to_wide_string(const unsigned char* text);
void wide_to_pascal_string(unsigned char out[256], const std::wstring& text);

// String `index` (from 1) of 'STR#' resource `table` in the chain of the
// current resource file; empty when there is none.
std::string GetIndString(int16_t table, int16_t index);

// --- Substitution of stored name references ---------------------------------

// Display texts back to the stored names they were resolved from: a menu or
// list shows display texts, and the entry chosen needs its stored name again
// to find its resource or record. Each feature keeps its own; entries are
// only added (a later display text replaces the earlier stored name).
class CReverseLookup {
 public:
  CReverseLookup() = default;
  virtual ~CReverseLookup() = default;

  void Add(const std::string& display, const std::string& stored);
  // The stored name recorded for the display text (cut to 255 bytes), or the
  // display text itself when none was: plain names pass through.
  std::string Lookup(const std::string& display) const;
  void LookupInPlace(std::string* text) const { *text = Lookup(*text); }
  // Whether a stored name was recorded for the display text.
  bool Holds(const std::string& display) const { return stored_names_.count(display) != 0; }
  void Clear() { stored_names_.clear(); }

 private:
  std::map<std::string, std::string> stored_names_;
};

// Stored names may be references "<str t=TTTTT i=III>" to a numbered string of
// the substitution resource file, optionally followed by a default text and a
// 6-character closing tag.
class CStringSubstitution {
 public:
  CStringSubstitution();
  virtual ~CStringSubstitution();
  CStringSubstitution(const CStringSubstitution&) = delete;
  CStringSubstitution& operator=(const CStringSubstitution&) = delete;

  // Opens the file named by numbered string 4000/3 when none is open yet.
  void OpenResourceFile();
  bool IsFileOpen() const { return resource_file_ >= 0; }

  bool GetIndexedPString(int16_t table, int16_t index, const unsigned char* reference,
                         unsigned char out[256]);
  bool Resolve(const std::string& name, std::string& out);
  bool ResolvePString(const unsigned char* name, unsigned char out[256]);
  // Resolve, recording display text -> stored name in `lookup`.
  bool ResolveAndRemember(const std::string& name, std::string& out, CReverseLookup& lookup);
  // The default text a reference carries: false for a name of 25 characters
  // or fewer.
  static bool EmbeddedDefaultText(const std::string& name, unsigned char out[256]);

  // The reference text of (table, index): "<str t=%05hd i=%03hd>", so a
  // negative table prints as "-0001".
  static std::string MakeReference(int16_t table, int16_t index);
  // True only for a text that starts with "<str t=" and holds both numbers
  // in the reference form.
  static bool ParseReference(const std::string& text, int16_t* table, int16_t* index);

  // The same as Resolve, as wide text or from a plain text into a
  // length-prefixed one, recording in `lookup` as ResolveAndRemember does.
  bool ResolveWide(const std::string& name, std::wstring& out, CReverseLookup& lookup);
  bool ResolveCString(const char* text, unsigned char out[256]);
  // Entry (table, index) of the substitution file under `key`: the user's
  // name for the key first, else the entry; false when neither gives text.
  bool GetIndexedString(int16_t table, int16_t index, const std::string& key, std::string& out);

  // The user's renames of displayed items (the workspace records them);
  // Resolve answers them first. Emptied when the workspace changes.
  void SetSubstitution(const std::string& key, const std::string& text) { cache_[key] = text; }
  bool HasSubstitution(const std::string& key) const { return cache_.count(key) != 0; }
  void ClearCache() { cache_.clear(); }
  // Display names resolved elsewhere (the workspace adds them).
  void CacheName(const std::string& name, const std::string& text) { cache_[name] = text; }

 private:
  int16_t resource_file_ = -1;
  bool owns_file_ = true;
  std::map<std::string, std::string> cache_;
};

CStringSubstitution* GetStringSubstitution();
// Whether the substitution file is open (start-up checks it once).
bool IsStringSubstitutionAvailable();
// The reference of the first entry of `table` (from 1 to the first empty
// one) that equals `text` byte for byte, case included; false with an
// empty `reference` when none does.
bool FindStringTableReference(CStringSubstitution& substitution, const std::string& text,
                              int16_t table, std::string* reference);
// Deletes the service (closing its file); the next GetStringSubstitution
// creates it again.
void DeleteStringSubstitution();

// The (table, index) a brush variant file declares in its root element
// "format-control-parameters" ("substitution-table", "substitution-index"),
// read as ISO-8859-1 in 1,024-byte blocks until both are known. False when
// the file cannot be read or parsed or declares only one of them.
bool ReadVariantSubstitution(const std::string& path, int16_t* table, int16_t* index);

// --- What earlier starts read ----------------------------------------------
//
// Parsing the bundle's string files was a tenth of a start. LoadFile keeps
// what each reading did to the tables (the categories made current and the
// entries stored, in order) in the record "string-tables" of the user's
// cache folder, and a later start that finds the file at the same path with
// the same size, modification and status change times (nanoseconds), inode
// and device does the same to its tables without parsing. A file changed in
// the last 2 seconds, or one that is not well-formed, is not recorded; a
// missing, damaged or other layout's record, or one made with other product
// names, is parsed again. Only LoadFile uses the record; ReadFile and
// ReadText always parse.

// Forgets the tables, the substitution service and the record as read
// (tests only).
void reset_string_tables_for_tests();
// Tests: how long ago a file must have changed to be recorded (negative:
// the usual 2 seconds).
void set_string_record_settling_for_tests(int64_t ns);
