// Automatic and proxy data sources: sources made on demand from a declaration
// given instead of a plain name.
//
// A layout file may ask FindOrCreateDataSource for "automatic<long>count=5;"
// (type, name, initial value); when no source "count" exists yet one is made
// on the spot: an AutomaticDataSource<T>, registered under the plain name,
// never persistent, that lives as long as somebody listens to it. The next
// request for the same declaration after its last listener left makes a
// fresh one holding the declared value again.
//
// A ProxyDataSource<T> is an automatic source that also owns the object
// bridging it to the older palette layer (PaletteObjectProxy.h). Proxy
// sources are kept in their own set, which is never torn down.
//
// Automatic and proxy sources are always made with new: they delete
// themselves when their last listener leaves. Main thread only.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "app/databinding/DataSource.h"

namespace Quarn::Brushwerk::DataBinding {

class _PaletteObjectProxy;

using DataSourceSet = std::set<IDataSource*>;

// The sets, created empty on first use.
DataSourceSet* GetAutomaticDataSourceSet();
DataSourceSet* GetProxyDataSourceSet();

// Shutdown: destroys every automatic source and frees the set (a later
// GetAutomaticDataSourceSet makes a new one). Runs immediately before
// DestroyDataSourceCollection; nothing when the set was never made. Proxy
// sources are left in place.
void DestroyAutomaticDataSourceSet();

namespace Detail {
// The number of listeners waiting for a name, taken just before a source of
// that name registers (and so attaches them).
struct WaitingListenersAtRegistration {
  explicit WaitingListenersAtRegistration(const std::string& name);
  int32_t waiting;
};
}  // namespace Detail

template <typename T>
class AutomaticDataSource : private Detail::WaitingListenersAtRegistration, public DataSource<T> {
 public:
  // Registers under `name` (not persistent) and joins `set`. Listeners
  // that were waiting for the name are attached by the registry and count
  // like any other.
  AutomaticDataSource(const std::string& name, const T& initial, DataSourceSet* set)
      : Detail::WaitingListenersAtRegistration(name),
        DataSource<T>(name, initial, false),
        owningSet_(set) {
    if (owningSet_ != nullptr) owningSet_->insert(static_cast<IDataSource*>(this));
  }

  // Leaves its set; then the named source shuts down (leaves the registry,
  // detaches every listener).
  ~AutomaticDataSource() override {
    destroying_ = true;
    LeaveSet();
  }

  // A listener is counted once however often it is added; with `notifyNow`
  // it is told the value after it has been counted.
  void AddListener(IDataListener* listener, bool notifyNow) override {
    if (listener == nullptr) return;
    const bool attachedUncounted =
        this->HasPrimaryListener(listener) && !listeners_.contains(listener);
    DataSource<T>::AddListener(listener, false);
    if (!this->HasPrimaryListener(listener)) return;
    if (attachedUncounted && waiting > 0) --waiting;  // counted by name from now on
    listeners_.insert(listener);
    // The listener may leave (and so destroy this source) while it is
    // told; nothing of this source is touched afterwards.
    if (notifyNow) listener->OnDataChanged(this);
  }

  // When the last listener leaves, the source leaves its set and destroys
  // itself (not while it is already being destroyed). A listener that was
  // never added changes nothing.
  void RemoveListener(IDataListener* listener) override {
    const bool wasPrimary = listener != nullptr && this->HasPrimaryListener(listener);
    DataSource<T>::RemoveListener(listener);
    if (listeners_.erase(listener) == 0) {
      if (!wasPrimary || waiting == 0) return;
      --waiting;  // one of the listeners attached at registration
    }
    if (GetListenerCount() == 0 && !destroying_) {
      LeaveSet();
      delete this;
    }
  }

  void DetachAllListeners() override {
    listeners_.clear();
    waiting = 0;
    DataSource<T>::DetachAllListeners();
  }

  int32_t GetListenerCount() const { return static_cast<int32_t>(listeners_.size()) + waiting; }
  bool IsDestroying() const { return destroying_; }

 protected:
  // Derived destructors call this first, so that listeners leaving while
  // they run do not destroy the source a second time.
  void BeginDestruction() { destroying_ = true; }

 private:
  void LeaveSet() {
    if (owningSet_ != nullptr) owningSet_->erase(static_cast<IDataSource*>(this));
    owningSet_ = nullptr;
  }

  std::set<IDataListener*> listeners_;
  DataSourceSet* owningSet_;
  bool destroying_ = false;
};

// The interface by which a proxy source hands out its bridging object.
class IProxyDataSource {
 public:
  virtual ~IProxyDataSource() = default;
  virtual _PaletteObjectProxy* GetProxiedObject() = 0;
  // The source owns the object from now on.
  virtual void SetProxiedObject(_PaletteObjectProxy* object) = 0;
};

// Deletes a proxy object through its virtual destructor (PaletteObjectProxy.cpp).
void DeletePaletteObjectProxy(_PaletteObjectProxy* object);

template <typename T>
class ProxyDataSource : public IProxyDataSource, public AutomaticDataSource<T> {
 public:
  ProxyDataSource(const std::string& name, const T& initial, DataSourceSet* set)
      : AutomaticDataSource<T>(name, initial, set) {}

  // The proxy object goes first; it detaches itself from this source.
  ~ProxyDataSource() override {
    this->BeginDestruction();
    _PaletteObjectProxy* object = proxied_;
    proxied_ = nullptr;
    DeletePaletteObjectProxy(object);
  }

  _PaletteObjectProxy* GetProxiedObject() override { return proxied_; }
  void SetProxiedObject(_PaletteObjectProxy* object) override { proxied_ = object; }

 private:
  _PaletteObjectProxy* proxied_ = nullptr;
};

// The 16.16 value of a declared "Fixed" default: the float text widened to
// double, times 65536, plus one half, truncated toward zero (-1.5 gives
// -98303). Throws BadConversion for a text that is no number and for a value
// outside the 32-bit range.
int32_t DeclaredFixedFromText(const std::wstring& text);

// The source of an automatic declaration ("automatic" somewhere; type between
// the first "<" and the next ">", name between the first ">" and the next
// "=", default between the first "=" and the next ";"): the registered
// source of that name whatever its type, or a new one; null when the text
// declares nothing or a part is missing. A default that does not convert
// throws BadConversion and nothing is made.
IDataSource* CreateAutomaticDataSource(DataSourceSet* set, const std::string& declaration);

// A new AutomaticDataSource of "bool", "long", "float" or "Fixed" (a long
// holding 16.16); null for any other type name. Throws BadConversion for a
// default that does not convert.
IDataSource* CreateTypedDataSource(DataSourceSet* set, const std::string& name,
                                   const std::wstring& typeName, const std::wstring& defaultText);

// The registry's factory of automatic declarations (CreateAutomaticDataSource
// on the automatic-source set).
IDataSource* AutomaticDataSourceFactory(const std::string& name);

// Tests: destroys every automatic and proxy source and frees both sets.
void reset_declared_data_sources_for_tests();

}  // namespace Quarn::Brushwerk::DataBinding
