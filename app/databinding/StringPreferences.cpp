#include "app/databinding/StringPreferences.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "app/databinding/DataSourceRegistry.h"
#include "app/databinding/DataSourceSerializer.h"

namespace Quarn::Brushwerk::DataBinding {

namespace string_preferences_detail {

// Never destroyed: records of static lifetime leave it from their
// destructors at exit, in whatever order the statics go.
std::vector<StringPreference*>& all_preferences() {
  static auto* all = new std::vector<StringPreference*>();
  return *all;
}

ContentNameProc& content_names() {
  static ContentNameProc proc = nullptr;
  return proc;
}

// Content kinds of the records whose default is a content name.
constexpr int kColourSetContent = 14;
constexpr int kBrushLibraryContent = 16;
constexpr int kPaperLibraryContent = 7;
constexpr int kSelectionLibraryContent = 3;
constexpr int kPortfolioContent = 9;

struct ProgramRecords {
  std::array<StringPreference, 8> empty_defaults{{
      {"UserLibraries/image_port_file", TVXStringUTF8()},
      {"UserLibraries/sel_port_file", TVXStringUTF8()},
      {"UserLibraries/grad_file", TVXStringUTF8()},
      {"UserLibraries/nozzle_file", TVXStringUTF8()},
      {"UserLibraries/pattern_file", TVXStringUTF8()},
      {"UserLibraries/weave_file", TVXStringUTF8()},
      {"UserLibraries/look_file", TVXStringUTF8()},
      {"specific_temp_file_volume", TVXStringUTF8()},
  }};
  std::array<StringPreference, 5> content_defaults{{
      {"color_set_file", kColourSetContent},
      {"brush_file", kBrushLibraryContent},
      {"grain_file", kPaperLibraryContent},
      {"frisket_file", kSelectionLibraryContent},
      {"portfolio_file", kPortfolioContent},
  }};
};

// The text stored under the bare name, where these preferences were kept
// before they had records: read once when a record's source is made with
// nothing stored under its own name, so that no remembered library is lost.
bool read_bare_key(const std::string& name, TVXStringUTF8* out) {
  return DataSourcePreferences<TVXStringUTF8>::Read(UTF8ToWString(name), *out);
}

}  // namespace string_preferences_detail

StringPreference::StringPreference(std::string name, TVXStringUTF8 fallback)
    : name_(std::move(name)), default_(std::move(fallback)) {
  string_preferences_detail::all_preferences().push_back(this);
}

StringPreference::StringPreference(std::string name, int content_kind)
    : name_(std::move(name)), content_kind_(content_kind) {
  string_preferences_detail::all_preferences().push_back(this);
}

StringPreference::~StringPreference() {
  auto& all = string_preferences_detail::all_preferences();
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

DataSource<TVXStringUTF8>& GetStringPreferenceSource(StringPreference& preference) {
  if (!preference.source_) {
    namespace d = string_preferences_detail;
    if (preference.content_kind_ != 0 && d::content_names() != nullptr)
      preference.default_ = d::content_names()(preference.content_kind_);
    const std::string full = kStringPreferencePrefix + preference.name_;
    TVXStringUTF8 stored;
    const bool has_own = DataSourcePreferences<TVXStringUTF8>::Read(UTF8ToWString(full), stored);
    preference.source_ =
        std::make_unique<DataSource<TVXStringUTF8>>(full, preference.default_, true);
    if (!has_own && d::read_bare_key(preference.name_, &stored))
      preference.source_->SetValue(stored);
  }
  return *preference.source_;
}

void SetStringPreference(StringPreference& preference, const TVXStringUTF8& text) {
  GetStringPreferenceSource(preference).SetValue(text);
}

TVXStringUTF8 GetStringPreference(StringPreference& preference) {
  return GetStringPreferenceSource(preference).GetValue();
}

bool StringPreferenceFileExists(StringPreference& preference) {
  const std::string path = GetStringPreference(preference).UTF8String();
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

void ReleaseStringPreferences() {
  for (StringPreference* preference : string_preferences_detail::all_preferences())
    preference->source_.reset();
}

StringPreference* FindStringPreference(const std::string& name) {
  for (StringPreference* preference : string_preferences_detail::all_preferences())
    if (preference->Name() == name) return preference;
  return nullptr;
}

void DeclareProgramStringPreferences() {
  // Made once and kept for the process, as records of static lifetime are.
  static std::unique_ptr<string_preferences_detail::ProgramRecords> records;
  if (!records) records = std::make_unique<string_preferences_detail::ProgramRecords>();
}

void SetStringPreferenceContentNames(ContentNameProc proc) {
  string_preferences_detail::content_names() = proc;
}

void reset_string_preferences_for_tests() {
  ReleaseStringPreferences();
  string_preferences_detail::content_names() = nullptr;
}

TVXStringUTF8 GetStringPreference(const std::string& key) {
  if (StringPreference* record = FindStringPreference(key)) return GetStringPreference(*record);
  TVXStringUTF8 value;
  if (!DataSourcePreferences<TVXStringUTF8>::Read(UTF8ToWString(key), value)) return {};
  return value;
}

void SetStringPreference(const std::string& key, const TVXStringUTF8& text) {
  if (StringPreference* record = FindStringPreference(key)) {
    SetStringPreference(*record, text);
    return;
  }
  if (PreferencesFileAvailable())
    DataSourcePreferences<TVXStringUTF8>::Write(UTF8ToWString(key), text);
}

}  // namespace Quarn::Brushwerk::DataBinding
