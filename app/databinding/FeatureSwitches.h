// The feature switches: the product configuration as a set of named keys,
// compiled into the program, and the one question every area asks of it: is
// the named switch on? A switch is on when its key is in the set; every
// other key (another spelling, another letter case, the empty key) is off.
// Keys compare byte for byte. The set is built once, on the first question,
// and never changes during a run; the headless runner may choose the
// configuration and add keys from its command line before anything asks.
//
// Two configurations are compiled in. "essentials" is the reduced product:
// the reduced menu bar, opened documents flattened, TIFF, PNG and JPEG
// only, no scripting, the older palettes hidden. "full", the program's
// default, keeps everything this build can do: every format with a reader
// and a writer, layers, the full menu bar with its shortcuts, context
// menus, the older palettes, scripting and the user's own content.
#pragma once

#include <memory>
#include <set>
#include <span>
#include <string>

namespace Quarn::Brushwerk {

enum class Configuration { kEssentials, kFull };

// "essentials" or "full".
const char* configuration_name(Configuration configuration);
// False (and `out` unchanged) for a name that is neither, in any other
// spelling.
bool configuration_from_name(const std::string& name, Configuration* out);
// The keys a configuration switches on, in the order the set is filled.
std::span<const char* const> configuration_keys(Configuration configuration);

bool enable_feature_for_run(const std::string& key);

class Feature {
 public:
  // The configuration the run chose (choose_configuration_for_run).
  Feature();
  explicit Feature(Configuration configuration);
  virtual ~Feature();
  Feature(const Feature&) = delete;
  Feature& operator=(const Feature&) = delete;

  virtual bool IsEnabled(const std::string& key) const;

  // The keys that are on, in key order.
  const std::set<std::string>& Keys() const { return keys_; }
  Configuration configuration() const { return configuration_; }

 private:
  friend bool enable_feature_for_run(const std::string& key);
  Configuration configuration_;
  std::set<std::string> keys_;
};

// The set for the run, made and filled on the first call (std::bad_alloc
// when it cannot be made). The first call belongs on the main thread; once
// made, queries from any thread are safe.
Feature& GetFeatureSet();

// The configuration the set is (or will be) built from: "full" unless the
// run chose another before the first question.
Configuration run_configuration();

// Chooses the configuration of the run, before start-up asks anything.
// False, changing nothing, once the set has been built from another one.
bool choose_configuration_for_run(Configuration configuration);

// Switches `key` on for the rest of the run: the command-line override of
// the headless runner, used before start-up asks anything. An empty key is
// refused (false).
bool enable_feature_for_run(const std::string& key);

}  // namespace Quarn::Brushwerk

bool IsFeatureEnabled(const std::string& key);

// True when feature switch `key` is on; false for a null key.
bool feature_switch_on(const char* key);

// Replaces the set for the rest of the run (a tool's own overrides, a test's
// rule), on the main thread while no other thread asks; null: the compiled
// set again on the next question.
void replace_feature_set(std::unique_ptr<Quarn::Brushwerk::Feature> set);

// Tests: the compiled set of the "full" configuration again on the next
// question.
void reset_feature_set_for_tests();
