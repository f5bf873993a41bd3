// The source and listener interfaces of the data-binding layer.
//
// A data source holds one value and the listeners that follow it; whoever
// changes the value through the source tells every listener, synchronously,
// that the source changed. Listeners read the value back from the source.
#pragma once

#include "app/databinding/IDataSourceCollection.h"

namespace Quarn::Brushwerk::DataBinding {

class IDataListener;

// The abstract source. It is a virtual base of every source class so that an
// object which is both a named and a typed source holds exactly one of it.
class IDataSource {
 public:
  virtual ~IDataSource() = default;
  // Attaches `listener` as a primary listener; with `notifyNow` it is told
  // the current value at once (only it, nobody else).
  virtual void AddListener(IDataListener* listener, bool notifyNow) = 0;
  // Detaches `listener` from both listener sets without telling it.
  virtual void RemoveListener(IDataListener* listener) = 0;
  // Attaches `listener` as a secondary listener: told after every primary one.
  virtual void AddSecondaryListener(IDataListener* listener, bool notifyNow) = 0;
  // Tells every primary listener, then every secondary listener.
  virtual void NotifyListeners() = 0;
};

// A follower of one source at a time.
class IDataListener {
 public:
  IDataListener() = default;
  IDataListener(const IDataListener&) = delete;
  IDataListener& operator=(const IDataListener&) = delete;

  // A listener that dies before its source leaves no pointer behind.
  virtual ~IDataListener() {
    if (source_ != nullptr) source_->RemoveListener(this);
  }

  // Hands this listener's source (possibly null) to `collection`.
  virtual void CollectDataSource(IDataSourceCollection* collection) {
    if (collection != nullptr) collection->AddDataSource(GetDataSource());
  }
  virtual IDataSource* GetDataSource() { return source_; }
  // Stores the source field; nothing else.
  virtual void SetDataSource(IDataSource* source) { source_ = source; }
  // The value of `source` changed.
  virtual void OnDataChanged(IDataSource* source) = 0;

 private:
  IDataSource* source_ = nullptr;
};

}  // namespace Quarn::Brushwerk::DataBinding
