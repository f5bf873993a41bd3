#include "app/databinding/StringPreferences.h"

#include <sys/stat.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "app/databinding/DataSourceRegistry.h"

namespace Quarn::Brushwerk::DataBinding {

namespace string_preferences_detail {

std::vector<StringPreference*>& all_preferences() {
  static std::vector<StringPreference*> all;
  return all;
}

}  // namespace string_preferences_detail

StringPreference::StringPreference(std::string name, TVXStringUTF8 fallback)
    : name_(std::move(name)), default_(std::move(fallback)) {
  string_preferences_detail::all_preferences().push_back(this);
}

StringPreference::~StringPreference() {
  auto& all = string_preferences_detail::all_preferences();
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

DataSource<TVXStringUTF8>& GetStringPreferenceSource(StringPreference& preference) {
  if (!preference.source_)
    preference.source_ = std::make_unique<DataSource<TVXStringUTF8>>(
        kStringPreferencePrefix + preference.name_, preference.default_, true);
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

}  // namespace Quarn::Brushwerk::DataBinding
