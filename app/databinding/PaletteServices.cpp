#include "app/databinding/PaletteServices.h"

namespace Quarn::Brushwerk::DataBinding {

namespace {

struct PaletteHooks {
  ExecuteCommandByNameHook executeCommand = nullptr;
  DoubleClickToolByIdHook doubleClickById = nullptr;
  DoubleClickToolByNameHook doubleClickByName = nullptr;
  DataSourceNameToIdHook nameToId = nullptr;
  RegisterDataSourceListenerHook registerListener = nullptr;
  KeyModifiersHook keyModifiers = nullptr;
};

PaletteHooks& Hooks() {
  static PaletteHooks hooks;
  return hooks;
}

}  // namespace

void SetExecuteCommandByNameHook(ExecuteCommandByNameHook hook) {
  Hooks().executeCommand = hook;
}

bool RunMenuCommandByName(const unsigned char* name, PaletteValueObject* sender, int32_t menu,
                          int16_t modifiers) {
  ExecuteCommandByNameHook hook = Hooks().executeCommand;
  if (hook == nullptr || name == nullptr) return false;
  hook(name, sender, menu, modifiers);
  return true;
}

void SetDoubleClickToolHooks(DoubleClickToolByIdHook byId, DoubleClickToolByNameHook byName) {
  Hooks().doubleClickById = byId;
  Hooks().doubleClickByName = byName;
}

bool RunToolDoubleClickById(int16_t number) {
  DoubleClickToolByIdHook hook = Hooks().doubleClickById;
  if (hook == nullptr) return false;
  hook(number);
  return true;
}

bool RunToolDoubleClickByName(const unsigned char* name) {
  DoubleClickToolByNameHook hook = Hooks().doubleClickByName;
  if (hook == nullptr || name == nullptr) return false;
  hook(name);
  return true;
}

void SetLegacyDataSourceIdHooks(DataSourceNameToIdHook nameToId,
                                RegisterDataSourceListenerHook registerListener) {
  Hooks().nameToId = nameToId;
  Hooks().registerListener = registerListener;
}

int16_t LegacyDataSourceNameToId(const char* name) {
  DataSourceNameToIdHook hook = Hooks().nameToId;
  if (hook == nullptr || name == nullptr) return -1;
  return hook(name);
}

bool RegisterLegacyDataSourceListener(bool add, int16_t id, PaletteValueObject* object) {
  RegisterDataSourceListenerHook hook = Hooks().registerListener;
  if (hook == nullptr || id == -1) return false;
  hook(add, id, object);
  return true;
}

void SetKeyModifiersHook(KeyModifiersHook hook) {
  Hooks().keyModifiers = hook;
}

int16_t CurrentKeyModifiers() {
  KeyModifiersHook hook = Hooks().keyModifiers;
  return hook != nullptr ? hook() : 0;
}

void reset_palette_services_for_tests() {
  Hooks() = PaletteHooks{};
}

}  // namespace Quarn::Brushwerk::DataBinding
