#include "app/menus/CommandEntryPoints.h"

#include <map>
#include <utility>

#include "app/services/Alerts.h"

namespace Quarn::Brushwerk::Menus {
namespace command_entry_points_detail {

std::map<std::string, CommandEntryPoint, std::less<>>& entry_points() {
  static std::map<std::string, CommandEntryPoint, std::less<>> entries;
  return entries;
}

}  // namespace command_entry_points_detail

namespace cep = command_entry_points_detail;

void register_command_entry_point(std::string_view name, CommandEntryPoint entry) {
  auto& entries = cep::entry_points();
  if (!entry) {
    if (const auto it = entries.find(name); it != entries.end()) entries.erase(it);
    return;
  }
  entries.insert_or_assign(std::string(name), std::move(entry));
}

bool command_entry_point_bound(std::string_view name) {
  return cep::entry_points().contains(name);
}

int32_t run_command_entry_point(std::string_view name, int32_t argument) {
  const auto& entries = cep::entry_points();
  const auto it = entries.find(name);
  if (it == entries.end()) {
    const std::string line = std::string(name) + " not available";
    ::log_alert_text(line.c_str());
    return 0;
  }
  return it->second(argument);
}

std::vector<std::string> unbound_command_entry_points(std::span<const char* const> names) {
  std::vector<std::string> out;
  for (const char* name : names)
    if (!command_entry_point_bound(name)) out.emplace_back(name);
  return out;
}

void reset_command_entry_points_for_tests() {
  cep::entry_points().clear();
}

}  // namespace Quarn::Brushwerk::Menus
