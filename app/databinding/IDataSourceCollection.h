// A sink for the data sources that listeners are bound to. Listeners hand
// their source over through IDataListener::CollectDataSource; the value
// snapshot of the framework implements it.
#pragma once

namespace Quarn::Brushwerk::DataBinding {

class IDataSource;

class IDataSourceCollection {
 public:
  // Called with each collected source; a null source is to be ignored.
  virtual void AddDataSource(IDataSource* source) = 0;
  virtual ~IDataSourceCollection() = default;
};

}  // namespace Quarn::Brushwerk::DataBinding
