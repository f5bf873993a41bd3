// The names brush categories are shown under. Categories are stored under
// plain names (their icon files in the brush library folder); the user sees
// the localised name from the lookup file beside the library's folder, or
// the name the user gave the category in the workspace.
//
// Lookup file of the library folder ".../Brushes/Oils/": ".../Brushes/Oils.xml".
// Its first line holds "<brush-category-lookup>"; every following line is
// one element with three quoted values, in order: the string table, the
// index and the category's key, e.g.
//   <category table="1004" index="2" key="Acrylics"/>
// The first line without a positive table and index and a key (the closing
// tag, say) ends the list; so does a line longer than 511 bytes. Only the
// quotes are looked at: adjacent quotes count as one cut, so an empty value
// shifts the ones after it.
//
// The application's instance follows the library whose categories the
// brush library listed last; the overrides belong to the workspace and are
// cleared when it changes. Keys and names are bytes of the system encoding,
// compared exactly. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>

class BrushCategoryLookup {
 public:
  // Made empty on first use.
  static BrushCategoryLookup& GetInstance();

  // Replaces the localised names by those of the library folder's lookup
  // file; none when the file is missing or unreadable.
  void Load(const std::string& library_folder);
  // The localised name of `key` is entry (table, index) of the string
  // tables (a user's name for the key first), else the key itself.
  void Add(int16_t table, int16_t index, const std::string& key);

  void SetOverride(const std::string& key, const std::string& name);
  bool HasOverride(const std::string& key) const { return overrides_.count(key) != 0; }
  void ClearOverrides() { overrides_.clear(); }

  // The user's name, else the localised one (true); the key itself when it
  // has neither (false). Names are cut to 255 bytes.
  bool GetDisplayName(const std::string& key, std::string* out) const;
  // The first key, in key order, whose localised name is `display`; the
  // user's names are not searched. False with an empty `out` when none.
  bool GetKeyForDisplayName(const std::string& display, std::string* out) const;

 private:
  std::map<std::string, std::string> localized_names_;
  std::map<std::string, std::string> overrides_;
};

// The path of a library folder's lookup file.
std::string brush_category_lookup_path(const std::string& library_folder);

// Tests: the application's instance empty again.
void reset_brush_category_lookup_for_tests();
