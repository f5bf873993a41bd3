#include "app/brushes/BrushPluginRegistry.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "BrushEngine/host/BrushVariant.h"
#include "app/brushes/CurrentBrush.h"
#include "rip/Tiles.h"

namespace {

struct RegistryState {
  std::vector<BrushPluginMethod> methods;
  int32_t current = -1;  // index of the locked method
  std::unique_ptr<brush_suite_table> suite;
};

RegistryState& State() {
  static RegistryState s;
  return s;
}

int32_t IndexWhere(bool (*match)(const BrushPluginMethod&, const void*), const void* key) {
  const std::vector<BrushPluginMethod>& m = State().methods;
  for (size_t i = 0; i < m.size(); ++i)
    if (match(m[i], key)) return int32_t(i);
  return -1;
}

int32_t IndexOfPenType(int16_t pen_type) {
  return IndexWhere([](const BrushPluginMethod& m,
                       const void* k) { return m.pen_type == *static_cast<const int16_t*>(k); },
                    &pen_type);
}

int32_t IndexOfStrokeType(int16_t stroke_type) {
  return IndexWhere([](const BrushPluginMethod& m,
                       const void* k) { return m.stroke_type == *static_cast<const int16_t*>(k); },
                    &stroke_type);
}

void Send(int32_t index, const char* message) {
  if (index < 0 || size_t(index) >= State().methods.size()) return;
  if (brush_plugin_message_t send = State().methods[size_t(index)].message) send(message, nullptr);
}

void MakeCurrent(int32_t index) {
  RegistryState& s = State();
  if (s.current == index) return;
  Send(s.current, kPluginUnlockMessage);
  s.current = index;
  Send(s.current, kPluginLockMessage);
}

// Host entries of the suite.
int32_t SuiteVersion() {
  return kBrushSuiteVersion;
}
int32_t SuiteEnsureTileMemory(int64_t bytes) {
  return EnsureTileMemory(GetTileManager(), bytes) ? 0 : kSuiteBadParameter;
}
int32_t SuiteFindMethod(const char* identifier) {
  return identifier != nullptr && find_plugin_method(identifier) ? 0 : kSuiteBadParameter;
}

}  // namespace

bool register_brush_plugin_method(const BrushPluginMethod& method) {
  if (method.pen_type < 100 || method.name.empty() || method.identifier.empty() ||
      method.identifier.size() > 31)
    return false;
  for (const BrushPluginMethod& m : State().methods)
    if (m.identifier == method.identifier || m.name == method.name || m.pen_type == method.pen_type)
      return false;
  State().methods.push_back(method);
  return true;
}

bool find_plugin_method(const std::string& identifier) {
  for (const BrushPluginMethod& m : State().methods)
    if (m.identifier == identifier) return true;
  return false;
}

bool brush_plugin_info(const std::string& identifier, BrushPluginInfo* out) {
  for (const BrushPluginMethod& m : State().methods) {
    if (m.identifier != identifier) continue;
    if (out != nullptr) {
      *out = BrushPluginInfo{};
      out->method_plugin = true;
      out->pen_type = m.pen_type;
      out->stroke_plugin = m.stroke_type >= 10;
      out->stroke_type = m.stroke_type;
    }
    return true;
  }
  return false;
}

bool select_plugin_brush_method(const std::string& name) {
  const std::vector<BrushPluginMethod>& m = State().methods;
  for (size_t i = 0; i < m.size(); ++i) {
    if (m[i].name != name) continue;
    current_brush_variant().pen_type = m[i].pen_type;
    MakeCurrent(int32_t(i));
    return true;
  }
  return false;
}

bool sync_plugin_method_lock(std::string* name) {
  brush_variant& v = current_brush_variant();
  const int32_t index = v.pen_type >= 100 ? IndexOfPenType(v.pen_type) : -1;
  MakeCurrent(index);
  if (index < 0) return false;
  copy_plugin_method_to_variant(&v);
  if (name != nullptr) *name = State().methods[size_t(index)].name;
  return true;
}

bool select_current_brush_plugin(std::string* identifier) {
  const brush_variant& v = current_brush_variant();
  const size_t n = std::min<size_t>(v.identifier[0], sizeof v.identifier - 1);
  const std::string id(reinterpret_cast<const char*>(v.identifier + 1), n);
  if (id.empty() || !brush_plugin_info(id, nullptr)) return false;
  if (v.pen_type >= 100 && !sync_plugin_method_lock(nullptr)) return false;
  if (identifier != nullptr) *identifier = id;
  return true;
}

bool assign_plugin_type_by_name(const std::string& identifier, brush_variant* variant) {
  BrushPluginInfo info;
  if (variant == nullptr || !brush_plugin_info(identifier, &info)) return false;
  if (variant->stroke_type > 9 && info.stroke_plugin) {
    variant->stroke_type = info.stroke_type;
    return true;
  }
  if (variant->pen_type >= 100 && info.method_plugin) {
    variant->pen_type = info.pen_type;
    return true;
  }
  return false;
}

void select_brush_plugin() {
  const brush_variant& v = current_brush_variant();
  int32_t index = -1;
  if (v.pen_type >= 100)
    index = IndexOfPenType(v.pen_type);
  else if (v.stroke_type >= 10)
    index = IndexOfStrokeType(v.stroke_type);
  MakeCurrent(index);
}

void set_brush_plugin_options(const brush_variant& variant) {
  const RegistryState& s = State();
  if (s.current < 0) return;
  const brush_plugin_message_t send = s.methods[size_t(s.current)].message;
  if (send == nullptr) return;
  const size_t n = std::min<size_t>(variant.private_data[0], sizeof variant.private_data - 1);
  std::string data(reinterpret_cast<const char*>(variant.private_data + 1), n);
  send(kPluginUnpackMessage, &data);
}

void copy_plugin_method_to_variant(brush_variant* variant) {
  const RegistryState& s = State();
  if (variant == nullptr || s.current < 0) return;
  const BrushPluginMethod& m = s.methods[size_t(s.current)];
  variant->pen_control_flags |= kPenControlPluginBrush;
  // Length-prefixed fields. The identifier (not the menu name) goes in, so
  // the variant finds its method again by identifier when it is loaded.
  std::memset(variant->identifier, 0, sizeof variant->identifier);
  const size_t n = std::min(m.identifier.size(), sizeof variant->identifier - 1);
  variant->identifier[0] = uint8_t(n);
  std::memcpy(variant->identifier + 1, m.identifier.data(), n);
  std::string packed;
  if (m.message != nullptr && m.message(kPluginPackMessage, &packed) == 0 && packed.size() < 45 &&
      packed.size() < sizeof variant->private_data) {
    std::memset(variant->private_data, 0, sizeof variant->private_data);
    variant->private_data[0] = uint8_t(packed.size());
    std::memcpy(variant->private_data + 1, packed.data(), packed.size());
  }
}

const std::string& current_plugin_method_name() {
  static const std::string none;
  const RegistryState& s = State();
  return s.current >= 0 ? s.methods[size_t(s.current)].name : none;
}

std::vector<std::string> plugin_brush_methods_menu() {
  std::vector<std::string> names;
  for (const BrushPluginMethod& m : State().methods) names.push_back(m.name);
  return names;
}

const brush_suite_table& brush_suite() {
  RegistryState& s = State();
  if (!s.suite) {
    s.suite = std::make_unique<brush_suite_table>();
    brush_suite_entry* t = s.suite->entries;
    t[kSuiteHostEntry0] = reinterpret_cast<brush_suite_entry>(&SuiteVersion);
    t[kSuiteHostEntry30] = reinterpret_cast<brush_suite_entry>(&SuiteEnsureTileMemory);
    t[kSuiteHostEntry32] = reinterpret_cast<brush_suite_entry>(&SuiteFindMethod);
    fill_brush_suite_services(s.suite.get());
  }
  return *s.suite;
}

void reset_brush_plugin_registry_for_tests() {
  State() = RegistryState{};
}
