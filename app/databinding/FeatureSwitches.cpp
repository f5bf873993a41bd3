#include "app/databinding/FeatureSwitches.h"

bool feature_switch_on(const char* key) {
  auto query = bw::seams::current<FeatureSwitchServices>().is_feature_enabled;
  return key != nullptr && query != nullptr && query(key);
}
