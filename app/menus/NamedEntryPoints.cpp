#include "app/menus/NamedEntryPoints.h"

#include <algorithm>
#include <map>
#include <utility>

#include "app/services/Alerts.h"

namespace Quarn::Brushwerk::Menus {
namespace named_entry_points_detail {

// About the declarations a start makes, with room to spare.
constexpr size_t kDeclaredAtStart = 512;

struct Registry {
  std::map<std::string, NamedEntryPoint, std::less<>> bound;
  // In declaration order, repeats kept: the names are the families' static
  // text, and only the list of unbound ones sorts them (a set of strings
  // made some three hundred nodes and strings at every start).
  std::vector<std::string_view> declared;
};

Registry& registry() {
  static Registry r;
  return r;
}

const NamedEntryPoint* find(std::string_view name) {
  const auto& bound = registry().bound;
  const auto it = bound.find(name);
  return it != bound.end() ? &it->second : nullptr;
}

}  // namespace named_entry_points_detail

using namespace named_entry_points_detail;

void register_named_entry_point(std::string_view name, NamedEntryPoint entry) {
  auto& bound = registry().bound;
  if (!entry) {
    if (const auto it = bound.find(name); it != bound.end()) bound.erase(it);
    return;
  }
  bound.insert_or_assign(std::string(name), std::move(entry));
}

bool named_entry_point_bound(std::string_view name) {
  return find(name) != nullptr;
}

std::optional<int32_t> run_named_entry_point(std::string_view name,
                                             const EntryArguments& arguments) {
  const NamedEntryPoint* entry = find(name);
  if (entry == nullptr) {
    const std::string line = "entry point not available: " + std::string(name);
    ::log_alert_text(line.c_str());
    return std::nullopt;
  }
  // A copy: the entry point may rebind its own name while it runs.
  const NamedEntryPoint call = *entry;
  return call(arguments);
}

std::optional<int32_t> run_named_entry_point(std::string_view name,
                                             std::initializer_list<int32_t> numbers) {
  EntryArguments arguments;
  arguments.numbers.assign(numbers.begin(), numbers.end());
  return run_named_entry_point(name, arguments);
}

std::optional<int32_t> ask_named_entry_point(std::string_view name,
                                             const EntryArguments& arguments) {
  const NamedEntryPoint* entry = find(name);
  if (entry == nullptr) return std::nullopt;
  const NamedEntryPoint call = *entry;
  return call(arguments);
}

int32_t ask_named_entry_point(std::string_view name, const EntryArguments& arguments,
                              int32_t otherwise) {
  return ask_named_entry_point(name, arguments).value_or(otherwise);
}

void declare_named_entry_points(std::initializer_list<std::string_view> names) {
  declare_named_entry_points(std::span<const std::string_view>(names.begin(), names.size()));
}

void declare_named_entry_points(std::span<const std::string_view> names) {
  std::vector<std::string_view>& declared = registry().declared;
  if (declared.capacity() == 0) declared.reserve(kDeclaredAtStart);
  declared.insert(declared.end(), names.begin(), names.end());
  // A process that wires again and again (the tests) keeps one of each.
  if (declared.size() > 4 * kDeclaredAtStart) {
    std::sort(declared.begin(), declared.end());
    declared.erase(std::unique(declared.begin(), declared.end()), declared.end());
  }
}

std::vector<std::string> unbound_named_entry_points() {
  std::vector<std::string_view> names = registry().declared;
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  std::vector<std::string> out;
  for (std::string_view name : names)
    if (find(name) == nullptr) out.emplace_back(name);
  return out;
}

void reset_named_entry_points_for_tests() {
  registry() = Registry{};
}

}  // namespace Quarn::Brushwerk::Menus
