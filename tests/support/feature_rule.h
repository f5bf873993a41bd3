// Feature switches chosen by a test: a rule that answers every question
// instead of the compiled set, until the reset after the test.
#pragma once

#include <memory>
#include <string>

#include "app/databinding/FeatureSwitches.h"

namespace bwtest {

using FeatureRule = bool (*)(const char* key);

class RuleFeatureSet final : public Quarn::Brushwerk::Feature {
 public:
  explicit RuleFeatureSet(FeatureRule rule) : rule_(rule) {}
  bool IsEnabled(const std::string& key) const override { return rule_(key.c_str()); }

 private:
  FeatureRule rule_;
};

inline void UseFeatureRule(FeatureRule rule) {
  replace_feature_set(std::make_unique<RuleFeatureSet>(rule));
}

// Every switch off.
inline void SwitchEveryFeatureOff() {
  UseFeatureRule([](const char*) { return false; });
}

}  // namespace bwtest
