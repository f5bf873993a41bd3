// The application defaults: tuning values that ship in the bundle's
// resources rather than in the user's preferences (default resolutions,
// length limits of menu texts, brush-radius limits, the colours of the
// interface's drawing roles). "ApplicationDefaults.xml" is found like any
// bundle resource (the preferred localisation's folder first); each
// <default key="..." value="..."/> child of its root is one entry, a later
// entry replacing an earlier one of the same key. A missing or malformed
// file is not reported: every lookup then gives its fallback.
//
// The store sits in the application services so that every area that reads
// a default (the framework's drawing traits, the brushes, the document
// windows, the colour tools) calls it directly. One instance, created and
// loaded on the first lookup; main thread only, except GetMaxBrushRadius,
// which the brush engine may call while painting once it has been read.
#pragma once

#include <cstdint>
#include <locale>
#include <map>
#include <sstream>
#include <string>

namespace Quarn::Brushwerk {

class ApplicationDefaults {
 public:
  virtual ~ApplicationDefaults() = default;

  // The store; the first call creates it and reads the file.
  static ApplicationDefaults& Instance();
  // Deletes the store; the next Instance() reads the file again.
  static void Release();

  // The value of `key` read as T by stream extraction in the C locale
  // (numbers as numbers, a std::string as the first word of the value);
  // `fallback` when the key is absent or its value does not read as T.
  template <typename T>
  T Get(const std::string& key, T fallback) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    std::istringstream in(it->second);
    in.imbue(std::locale::classic());
    T value{};
    if (!(in >> value)) return fallback;
    return value;
  }
  std::string Get(const std::string& key, const char* fallback) const {
    return Get<std::string>(key, std::string(fallback));
  }

 private:
  ApplicationDefaults() = default;
  void Load();

  std::map<std::string, std::string> values_;
};

// The value of `key` as a decimal integer (leading white space skipped,
// reading stops at the first character that is not a digit); `fallback`
// when the key is absent or its value does not begin with an integer that
// fits.
inline int32_t get_application_default_int(const std::string& key, int32_t fallback) {
  return ApplicationDefaults::Instance().Get<int32_t>(key, fallback);
}

// "max-brush-radius" as a float, 0 when absent. Kept after the first read;
// while the kept value is 0 every call asks the store again, so a defaults
// file installed later still counts.
float GetMaxBrushRadius();
// "max-brush-radius-clamp", kept the same way: the size the brush-size
// circle sets once a drag reaches the largest radius.
float GetMaxBrushRadiusClamp();

// Releases the store and forgets the kept radii (tests only).
void reset_application_defaults_for_tests();

}  // namespace Quarn::Brushwerk
