// The strip of brush-category tabs across the top of a palette: one tab per
// category of the brush-category selector, the selected one raised and
// joined to the panel below. The portable part keeps itself placed and
// follows its bound 16-bit source (the selected index); the platform peer
// (Mac::Tabs) draws and handles the clicks. Main thread only.
#pragma once

#include <cstdint>

#include "app/framework/Object.h"

namespace Quarn::Brushwerk::Framework {

class Tabs : public Object {
 public:
  explicit Tabs(IFrameworkObject* parent) : Object(parent) {}

  // Object's relayout, then to its own resolved place.
  void Relayout() override;
  // A 16-bit integer source moves the selection; any other is ignored.
  void OnDataSourceChanged(DataBinding::IDataSource* source) override;
  void OnDataChanged(DataBinding::IDataSource* source) override { OnDataSourceChanged(source); }
  virtual void SetSelectedIndex(int16_t index) = 0;
};

}  // namespace Quarn::Brushwerk::Framework
