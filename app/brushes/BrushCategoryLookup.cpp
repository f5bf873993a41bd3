#include "app/brushes/BrushCategoryLookup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/services/StringTables.h"

namespace {

constexpr size_t kLineLimit = 511;
constexpr size_t kNameLimit = 255;
constexpr const char* kLookupTag = "<brush-category-lookup>";

// Two maps of texts: nothing in them needs the other services at exit.
BrushCategoryLookup& instance() {
  static BrushCategoryLookup lookup;
  return lookup;
}

// The texts between quote pairs: the first and second quote, the third and
// fourth, and so on, a run of quotes being one cut.
std::vector<std::string> quoted_fields(const std::string& line) {
  std::vector<std::string> pieces;
  std::string piece;
  bool in_run = false;
  for (char c : line) {
    if (c == '"') {
      if (!in_run) pieces.push_back(piece);
      piece.clear();
      in_run = true;
    } else {
      piece += c;
      in_run = false;
    }
  }
  pieces.push_back(piece);
  // Pieces 1, 3, 5 ... lie between a first and second quote.
  std::vector<std::string> fields;
  for (size_t i = 1; i < pieces.size(); i += 2) fields.push_back(pieces[i]);
  return fields;
}

int16_t decimal16(const std::string& text) {
  return static_cast<int16_t>(std::strtol(text.c_str(), nullptr, 10));
}

// One line without its end; false at the end of the file or for a line
// longer than the limit.
bool read_line(std::FILE* f, std::string* line) {
  char buffer[kLineLimit + 2];
  if (std::fgets(buffer, sizeof buffer, f) == nullptr) return false;
  size_t n = std::strlen(buffer);
  const bool ended = n > 0 && buffer[n - 1] == '\n';
  if (!ended && n > kLineLimit) return false;
  while (n > 0 && (buffer[n - 1] == '\n' || buffer[n - 1] == '\r')) --n;
  line->assign(buffer, n);
  return true;
}

}  // namespace

BrushCategoryLookup& BrushCategoryLookup::GetInstance() {
  return instance();
}

std::string brush_category_lookup_path(const std::string& library_folder) {
  std::string path = library_folder;
  if (!path.empty() && path.back() == '/') path.pop_back();
  return path + ".xml";
}

void BrushCategoryLookup::Load(const std::string& library_folder) {
  localized_names_.clear();
  if (library_folder.empty()) return;
  std::FILE* f = std::fopen(brush_category_lookup_path(library_folder).c_str(), "r");
  if (f == nullptr) return;
  std::string line;
  if (read_line(f, &line) && line.find(kLookupTag) != std::string::npos) {
    while (read_line(f, &line)) {
      const std::vector<std::string> fields = quoted_fields(line);
      if (fields.size() < 3) break;
      const int16_t table = decimal16(fields[0]);
      const int16_t index = decimal16(fields[1]);
      const std::string key = fields[2].substr(0, kNameLimit);
      if (table <= 0 || index <= 0 || key.empty()) break;
      Add(table, index, key);
    }
  }
  std::fclose(f);
}

void BrushCategoryLookup::Add(int16_t table, int16_t index, const std::string& key) {
  std::string name;
  CStringSubstitution* substitution = GetStringSubstitution();
  if (substitution == nullptr || !substitution->GetIndexedString(table, index, key, name) ||
      name.empty())
    name = key;
  localized_names_[key] = name;
}

void BrushCategoryLookup::SetOverride(const std::string& key, const std::string& name) {
  overrides_[key.substr(0, kNameLimit)] = name.substr(0, kNameLimit);
}

bool BrushCategoryLookup::GetDisplayName(const std::string& key, std::string* out) const {
  if (const auto o = overrides_.find(key); o != overrides_.end()) {
    *out = o->second;
    return true;
  }
  if (const auto l = localized_names_.find(key); l != localized_names_.end()) {
    *out = l->second;
    return true;
  }
  *out = key.substr(0, kNameLimit);
  return false;
}

bool BrushCategoryLookup::GetKeyForDisplayName(const std::string& display, std::string* out) const {
  for (const auto& [key, name] : localized_names_) {
    if (name == display) {
      *out = key;
      return true;
    }
  }
  out->clear();
  return false;
}

void reset_brush_category_lookup_for_tests() {
  instance() = BrushCategoryLookup{};
}
