#include "app/databinding/AutomaticDataSource.h"

#include <cmath>

#include "app/databinding/ConversionPolicy.h"
#include "app/databinding/DataSourceRegistry.h"
#include "app/databinding/KeyedValue.h"
#include "foundation/TextEncoding.h"

namespace Quarn::Brushwerk::DataBinding {

using QrnPref::Detail::BadConversion;
using QrnPref::Detail::ConversionPolicy;

namespace {

struct DeclaredSets {
  DataSourceSet* automatic = nullptr;
  DataSourceSet* proxy = nullptr;
};

DeclaredSets& Sets() {
  static DeclaredSets sets;
  return sets;
}

// Destroys every member; each leaves the set while it is destroyed, so the
// next member is taken from the set afresh.
void DestroyMembers(DataSourceSet* set) {
  while (!set->empty()) {
    IDataSource* member = *set->begin();
    set->erase(set->begin());
    delete member;
  }
}

}  // namespace

Detail::WaitingListenersAtRegistration::WaitingListenersAtRegistration(const std::string& name)
    : waiting(0) {
  if (DataSourceRegistry* registry = ExistingDataSourceCollection())
    waiting = static_cast<int32_t>(registry->WaitingCount(name));
}

DataSourceSet* GetAutomaticDataSourceSet() {
  DeclaredSets& s = Sets();
  if (s.automatic == nullptr) s.automatic = new DataSourceSet;
  return s.automatic;
}

DataSourceSet* GetProxyDataSourceSet() {
  DeclaredSets& s = Sets();
  if (s.proxy == nullptr) s.proxy = new DataSourceSet;
  return s.proxy;
}

void DestroyAutomaticDataSourceSet() {
  DeclaredSets& s = Sets();
  if (s.automatic == nullptr) return;
  DestroyMembers(s.automatic);
  delete s.automatic;
  s.automatic = nullptr;
}

void reset_declared_data_sources_for_tests() {
  DestroyAutomaticDataSourceSet();
  DeclaredSets& s = Sets();
  if (s.proxy != nullptr) {
    DestroyMembers(s.proxy);
    delete s.proxy;
    s.proxy = nullptr;
  }
}

int32_t DeclaredFixedFromText(const std::wstring& text) {
  const double scaled = static_cast<double>(ConversionPolicy<float>::Read(text)) * 65536.0 + 0.5;
  // Truncation of a value outside the 32-bit range is undefined; such a
  // default is no 16.16 number.
  if (!std::isfinite(scaled) || scaled <= -2147483649.0 || scaled >= 2147483648.0)
    throw BadConversion();
  return static_cast<int32_t>(std::trunc(scaled));
}

IDataSource* CreateTypedDataSource(DataSourceSet* set, const std::string& name,
                                   const std::wstring& typeName, const std::wstring& defaultText) {
  if (typeName == L"bool")
    return new AutomaticDataSource<bool>(name, ConversionPolicy<bool>::Read(defaultText), set);
  if (typeName == L"long")
    return new AutomaticDataSource<int32_t>(name, ConversionPolicy<int32_t>::Read(defaultText),
                                            set);
  if (typeName == L"float")
    return new AutomaticDataSource<float>(name, ConversionPolicy<float>::Read(defaultText), set);
  if (typeName == L"Fixed")
    return new AutomaticDataSource<int32_t>(name, DeclaredFixedFromText(defaultText), set);
  return nullptr;
}

IDataSource* CreateAutomaticDataSource(DataSourceSet* set, const std::string& declaration) {
  if (declaration.find("automatic") == std::string::npos) return nullptr;
  std::string name;
  if (!GetKeyedValue(declaration, ">", '=', name)) return nullptr;
  if (IDataSource* existing = FindOrCreateDataSource(GetDataSourceCollection(), name))
    return existing;
  // A declaration the system encoding cannot read declares nothing. The
  // keys are ASCII, so the parts are found in the narrow text and then
  // widened.
  if (SystemStringToWString(declaration).empty()) return nullptr;
  std::string typeName;
  std::string defaultText;
  if (!GetKeyedValue(declaration, "<", '>', typeName)) return nullptr;
  if (!GetKeyedValue(declaration, "=", ';', defaultText)) return nullptr;
  return CreateTypedDataSource(set, name, SystemStringToWString(typeName),
                               SystemStringToWString(defaultText));
}

IDataSource* AutomaticDataSourceFactory(const std::string& name) {
  return CreateAutomaticDataSource(GetAutomaticDataSourceSet(), name);
}

}  // namespace Quarn::Brushwerk::DataBinding
