// Listing what a brush library root holds: the libraries of both locations
// and the categories of a library with their 30 x 30 icons (a category is
// listed by its icon "<category>.jpg" beside its folder).
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/services/StringTables.h"

// A category icon that is not 30 x 30 pixels.
inline constexpr int16_t kAlertCategoryIconSize = 630;
inline constexpr int32_t kCategoryIconSize = 30;

// Every library folder name of both locations shorter than 64 characters,
// once each, sorted. False (and an empty list) when a location's brushes
// folder cannot be listed.
bool list_brush_libraries(std::vector<std::string>* out);

struct CategoryEntry {
  std::string name;              // the icon's file name less ".jpg"
  std::string label;             // what the selector shows
  std::vector<uint32_t> pixels;  // 30 x 30, 0xAARRGGBB, rows top first
};

// Reads a category icon (2 MB of tile memory first, alert 11 when short);
// false when it cannot be read.
bool read_category_icon(const std::string& path, std::vector<uint32_t>* pixels, int32_t* width,
                        int32_t* height);

// Appends the categories of a library folder (the current library when
// empty) in one location, in listing order; an icon of another size shows
// alert 630 and its category is left out.
void list_category_entries(uint8_t location, std::vector<CategoryEntry>* out,
                           const std::string& library_folder = {});

// The category lists of libraries read so far, by library name; at most
// six are kept (storing a seventh drops the name that sorts first). Each
// list is the user location's categories, then the application's.
bool cached_category_list(const std::string& library, std::vector<CategoryEntry>* out);
void store_category_list(const std::string& library, const std::vector<CategoryEntry>& list);
void drop_category_list_cache();
size_t category_list_cache_size();
// Goes up (from 1) at every store into the cache and every drop of it: a
// list made from the cache at one generation is still the library's while
// the generation stays.
uint64_t category_list_generation();
// The category list of a library (the current one when empty): from the
// cache, else read from both locations and cached.
std::vector<CategoryEntry> load_category_list(const std::string& library = {});

// Keys of selectors for another library's category: library, separator,
// category. A key without the separator names a category of the current
// library.
inline constexpr const char* kCategoryKeySeparator = "{89400D24-F441-435a-8AE4-54BD2613A5BB}";
std::string make_category_key(const std::string& library, const std::string& category);
void split_category_key(const std::string& key, std::string* library, std::string* category);

// The library's names by the display texts the selectors show (categories
// as they are listed), and the untranslated name whose display text is
// `display`: false when none was recorded.
CReverseLookup& localized_name_table();
bool original_name_of(const CReverseLookup& table, const std::string& display, std::string* out);

void reset_brush_library_listing_for_tests();
