#include "app/databinding/PaletteObjectProxy.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "app/databinding/ConversionPolicy.h"
#include "app/databinding/DataSource.h"
#include "app/databinding/DataSourceRegistry.h"
#include "app/databinding/KeyedValue.h"
#include "foundation/TVXStringUTF8.h"
#include "foundation/TextEncoding.h"

namespace Quarn::Brushwerk::DataBinding {

using QrnPref::Detail::ConversionPolicy;

namespace {

bool BeginsWithProxy(const std::string& text) {
  return text.rfind("proxy", 0) == 0;
}

template <typename T>
DataSource<T>* As(IDataSource* source) {
  return source != nullptr ? dynamic_cast<DataSource<T>*>(source) : nullptr;
}

template <typename T>
IDataSource* MakeProxySource(DataSourceSet* set, const std::string& name, const T& initial) {
  auto* source = new ProxyDataSource<T>(name, initial, set);
  try {
    source->SetProxiedObject(
        new _PaletteObjectProxy(static_cast<IDataSource*>(source), std::string()));
  } catch (...) {
    delete source;
    throw;
  }
  return source;
}

EventProxySet*& EventProxies() {
  static EventProxySet* set = nullptr;
  return set;
}

}  // namespace

void DeletePaletteObjectProxy(_PaletteObjectProxy* object) {
  delete object;
}

// ---- _PaletteObjectProxy --------------------------------------------------------------

_PaletteObjectProxy::_PaletteObjectProxy(IDataSource* boundSource, const std::string& responderName)
    : EventResponder(responderName), boundSource_(boundSource) {}

_PaletteObjectProxy::~_PaletteObjectProxy() {
  if (updateCategory_ != -1) RegisterLegacyDataSourceListener(false, updateCategory_, this);
}

bool _PaletteObjectProxy::HasFixedValue() {
  return As<int32_t>(boundSource_) != nullptr;
}
bool _PaletteObjectProxy::HasShortValue() {
  return As<int16_t>(boundSource_) != nullptr;
}
bool _PaletteObjectProxy::HasBoolValue() {
  return As<bool>(boundSource_) != nullptr;
}
bool _PaletteObjectProxy::HasStringValue() {
  return As<TVXStringUTF8>(boundSource_) != nullptr;
}

int32_t _PaletteObjectProxy::GetFixedValue() {
  auto* s = As<int32_t>(boundSource_);
  return s != nullptr ? s->GetValue() : 0;
}

int16_t _PaletteObjectProxy::GetShortValue() {
  auto* s = As<int16_t>(boundSource_);
  return s != nullptr ? s->GetValue() : 0;
}

bool _PaletteObjectProxy::GetBoolValue() {
  auto* s = As<bool>(boundSource_);
  return s != nullptr && s->GetValue();
}

void _PaletteObjectProxy::GetStringValue(unsigned char* out) {
  auto* s = As<TVXStringUTF8>(boundSource_);
  if (s == nullptr || out == nullptr) return;
  s->GetValue().ToPascalString(out);
}

void _PaletteObjectProxy::SetBoolValue(bool value, int32_t) {
  if (auto* s = As<bool>(boundSource_)) s->SetValue(value);
}

void _PaletteObjectProxy::SetShortValue(int16_t value, int32_t) {
  if (auto* s = As<int16_t>(boundSource_)) s->SetValue(value);
}

void _PaletteObjectProxy::SetFixedValue(int32_t value, int32_t) {
  if (auto* s = As<int32_t>(boundSource_)) s->SetValue(value);
}

void _PaletteObjectProxy::SetStringValue(const unsigned char* text, int32_t) {
  if (text == nullptr) return;
  if (auto* s = As<TVXStringUTF8>(boundSource_)) s->SetValue(TVXStringUTF8(text));
}

void _PaletteObjectProxy::SetUpdateCategory(int16_t id) {
  updateCategory_ = id;
  RegisterLegacyDataSourceListener(true, id, this);
}

void _PaletteObjectProxy::RunFunction() {
  if (functionName_[0] == 0) return;  // no command to run
  RunMenuCommandByName(functionName_, this, 0, CurrentKeyModifiers());
}

void _PaletteObjectProxy::OnDataChanged(IDataSource*) {
  RunFunction();
}

void _PaletteObjectProxy::OnClick(IEventSender*, IEventArguments*) {
  RunFunction();
}

void _PaletteObjectProxy::OnDoubleClick(IEventSender*, IEventArguments*) {
  if (HasShortValue()) {
    RunToolDoubleClickById(GetShortValue());
  } else if (HasStringValue()) {
    unsigned char name[256] = {0};
    GetStringValue(name);
    RunToolDoubleClickByName(name);
  }
}

void _PaletteObjectProxy::SetFunctionName(const std::string& name) {
  const size_t length = std::min<size_t>(name.size(), 255);
  functionName_[0] = static_cast<unsigned char>(length);
  std::memcpy(functionName_ + 1, name.data(), length);
}

// ---- Proxy sources ---------------------------------------------------------------------

IDataSource* CreateTypedProxyDataSource(DataSourceSet* set, const std::string& name,
                                        const std::wstring& typeName,
                                        const std::wstring& defaultText) {
  if (typeName == L"bool")
    return MakeProxySource<bool>(set, name, ConversionPolicy<bool>::Read(defaultText));
  if (typeName == L"short")
    return MakeProxySource<int16_t>(set, name, ConversionPolicy<int16_t>::Read(defaultText));
  if (typeName == L"Fixed")
    return MakeProxySource<int32_t>(set, name, DeclaredFixedFromText(defaultText));
  if (typeName == L"pascal_string")
    return MakeProxySource<TVXStringUTF8>(set, name, TVXStringUTF8(defaultText));
  return nullptr;
}

IDataSource* CreateProxyDataSource(DataSourceSet* set, const std::string& declaration) {
  if (!BeginsWithProxy(declaration)) return nullptr;
  std::string category;
  std::string function;
  const bool hasCategory = GetKeyedValue(declaration, "update-category='", '\'', category);
  const bool hasFunction = GetKeyedValue(declaration, "function='", '\'', function);
  if (!hasCategory && !hasFunction) return nullptr;

  const std::string name = "ds-proxy-" + category + "-" + function;
  if (IDataSource* existing = FindOrCreateDataSource(GetDataSourceCollection(), name))
    return existing;

  // A declaration the system encoding cannot read declares nothing. The
  // keys are ASCII, so the parts are found in the narrow text and widened.
  if (SystemStringToWString(declaration).empty()) return nullptr;
  std::string typeName;
  std::string defaultText = "0";
  GetKeyedValue(declaration, "<", '>', typeName);
  GetKeyedValue(declaration, "default=", ';', defaultText);
  IDataSource* made = CreateTypedProxyDataSource(set, name, SystemStringToWString(typeName),
                                                 SystemStringToWString(defaultText));
  if (made == nullptr) return nullptr;

  _PaletteObjectProxy* proxy = dynamic_cast<IProxyDataSource*>(made)->GetProxiedObject();
  if (hasCategory) proxy->SetUpdateCategory(LegacyDataSourceNameToId(category.c_str()));
  if (hasFunction) {
    proxy->SetFunctionName(function);
    // The proxy is told the value at once: the command runs here, and
    // again on every later change.
    made->AddListener(proxy, true);
  }
  return made;
}

IDataSource* ProxyDataSourceFactory(const std::string& name) {
  return CreateProxyDataSource(GetProxyDataSourceSet(), name);
}

// ---- Event proxies ---------------------------------------------------------------------

EventProxySet* GetEventProxySet() {
  EventProxySet*& set = EventProxies();
  if (set == nullptr) set = new EventProxySet;
  return set;
}

IEventResponder* CreateProxyEvent(EventProxySet* set, const std::string& declaration) {
  if (!BeginsWithProxy(declaration)) return nullptr;
  std::string function;
  if (!GetKeyedValue(declaration, "function='", '\'', function)) return nullptr;
  const std::string proxyName = "event-proxy-" + function;
  if (IEventResponder* existing = FindResponderByName(GetEventResponderRegistry(), proxyName))
    return existing;
  auto* proxy = new (std::nothrow) _PaletteObjectProxy(nullptr, proxyName);
  if (proxy == nullptr) return nullptr;
  proxy->SetFunctionName(function);
  IEventResponder* responder = proxy;
  (set != nullptr ? set : GetEventProxySet())->insert(responder);
  return responder;
}

void reset_event_proxy_set_for_tests() {
  EventProxySet*& set = EventProxies();
  if (set == nullptr) return;
  while (!set->empty()) {
    IEventResponder* proxy = *set->begin();
    set->erase(set->begin());
    delete proxy;
  }
  delete set;
  set = nullptr;
}

}  // namespace Quarn::Brushwerk::DataBinding
