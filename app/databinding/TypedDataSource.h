// A source holding one value of type T and two ordered listener sets.
//
// SetValue compares before it stores: an equal value is neither stored nor
// announced. A change tells every primary listener (in ascending address
// order), then every secondary listener. The pass walks a copy of each set
// and skips listeners removed meanwhile, so listeners may detach themselves,
// or each other, or even destroy the source from inside OnDataChanged.
#pragma once

#include <set>
#include <utility>
#include <vector>

#include "app/databinding/DataListener.h"
#include "app/databinding/ReentrantPass.h"

namespace Quarn::Brushwerk::DataBinding {

// The equality SetValue and ValueEquals use. Built-in numbers, pointers,
// strings and containers use operator== (NaN is unequal to everything, so
// storing NaN always notifies; pointers compare by identity). A value type
// with another rule specialises this template next to its own declaration.
template <typename T>
struct DataSourceValueTraits {
  static bool Equal(const T& a, const T& b) { return a == b; }
};

template <typename T>
class TypedDataSource : public virtual IDataSource {
 public:
  using ValueType = T;

  TypedDataSource() : value_{} {}
  // Sets the initial value; nobody is notified.
  explicit TypedDataSource(const T& initial) : value_(initial) {}
  TypedDataSource(const TypedDataSource&) = delete;
  TypedDataSource& operator=(const TypedDataSource&) = delete;

  // Leaves every listener detached (source field null) without telling it.
  ~TypedDataSource() override {
    ReentrantPass::OwnerDestroyed(activePass_);
    TypedDataSource::DetachAllListeners();
  }

  void AddListener(IDataListener* listener, bool notifyNow) override {
    Attach(primary_, listener, notifyNow);
  }

  void AddSecondaryListener(IDataListener* listener, bool notifyNow) override {
    Attach(secondary_, listener, notifyNow);
  }

  void RemoveListener(IDataListener* listener) override {
    if (listener == nullptr) return;
    if (listener->GetDataSource() == static_cast<IDataSource*>(this))
      listener->SetDataSource(nullptr);
    primary_.erase(listener);
    secondary_.erase(listener);
  }

  void NotifyListeners() override {
    ReentrantPass pass(activePass_);
    if (NotifySet(primary_, pass)) NotifySet(secondary_, pass);
  }

  virtual void DetachAllListeners() {
    std::vector<IDataListener*> all(primary_.begin(), primary_.end());
    all.insert(all.end(), secondary_.begin(), secondary_.end());
    primary_.clear();
    secondary_.clear();
    for (IDataListener* l : all) {
      // A listener that has moved on to another source keeps it.
      if (l->GetDataSource() == static_cast<IDataSource*>(this)) l->SetDataSource(nullptr);
    }
  }

  virtual TypedDataSource& SetValue(const T& value) {
    if (DataSourceValueTraits<T>::Equal(value, value_)) return *this;
    value_ = value;
    NotifyListeners();
    return *this;
  }

  virtual TypedDataSource& SetValue(const TypedDataSource& other) {
    return SetValue(other.GetValue());
  }

  const T& GetValue() const { return value_; }

  bool ValueEquals(const T& value) const { return DataSourceValueTraits<T>::Equal(value, value_); }

  // Whether `listener` is in the primary or the secondary set.
  bool HasPrimaryListener(IDataListener* listener) const { return primary_.contains(listener); }
  bool HasSecondaryListener(IDataListener* listener) const { return secondary_.contains(listener); }

 protected:
  // Stores without comparing and without notifying (initial values and
  // loads that do their own notification).
  void StoreValue(const T& value) { value_ = value; }

 private:
  using ListenerSet = std::set<IDataListener*>;

  void Attach(ListenerSet& set, IDataListener* listener, bool notifyNow) {
    if (listener == nullptr) return;
    // A listener records one source: take it away from the previous one
    // first so that no source keeps a pointer the listener will not clear.
    IDataSource* previous = listener->GetDataSource();
    if (previous != nullptr && previous != static_cast<IDataSource*>(this))
      previous->RemoveListener(listener);
    listener->SetDataSource(this);
    set.insert(listener);
    if (notifyNow) listener->OnDataChanged(this);
  }

  // False when the source was destroyed during the pass.
  bool NotifySet(const ListenerSet& set, const ReentrantPass& pass) {
    const std::vector<IDataListener*> snapshot(set.begin(), set.end());
    for (IDataListener* l : snapshot) {
      if (pass.destroyed()) return false;
      if (!set.contains(l)) continue;  // removed earlier in this pass
      l->OnDataChanged(this);
    }
    return !pass.destroyed();
  }

  T value_;
  ListenerSet primary_;
  ListenerSet secondary_;
  ReentrantPass* activePass_ = nullptr;  // the innermost notification pass
};

}  // namespace Quarn::Brushwerk::DataBinding
