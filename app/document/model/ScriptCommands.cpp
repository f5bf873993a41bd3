#include "app/document/model/ScriptCommands.h"

#include <algorithm>

namespace {

std::vector<ScriptCommandSpec>& specs() {
  static std::vector<ScriptCommandSpec> all;
  return all;
}

}  // namespace

void register_script_command_spec(const ScriptCommandSpec& spec) {
  std::vector<ScriptCommandSpec>& all = specs();
  auto at =
      std::lower_bound(all.begin(), all.end(), spec.order,
                       [](const ScriptCommandSpec& s, int32_t order) { return s.order < order; });
  if (at != all.end() && at->order == spec.order)
    *at = spec;
  else
    all.insert(at, spec);
}

void register_script_commands(std::span<const ScriptCommandSpec> rows,
                              const ScriptCommandEntries& entries) {
  for (ScriptCommandSpec spec : rows) {
    spec.entries = entries;
    register_script_command_spec(spec);
  }
}

std::span<const ScriptCommandSpec> script_command_specs() {
  return specs();
}

const ScriptCommandSpec* script_command_spec_named(const std::string& name) {
  for (const ScriptCommandSpec& s : specs())
    if ((s.name != nullptr && name == s.name) ||
        (s.name != nullptr && s.second_name != nullptr && name == s.second_name))
      return &s;
  return nullptr;
}

const ScriptCommandSpec* script_command_spec_of_type(int16_t type) {
  if (type < 0) return nullptr;
  for (const ScriptCommandSpec& s : specs())
    if (s.type == type) return &s;
  return nullptr;
}

const ScriptCommandSpec* script_command_spec_of_parameter(int16_t index) {
  if (index < 0) return nullptr;
  for (const ScriptCommandSpec& s : specs())
    if (s.type < 0 && s.parameter == index) return &s;
  return nullptr;
}

void reset_script_command_specs_for_tests() {
  specs().clear();
}
