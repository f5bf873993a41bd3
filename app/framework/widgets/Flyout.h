// The fold-out strip of a toolbox ("flyout"): one toolbox button stands in
// the parent (made by the flyout, owned by the parent), and a row of
// alternative buttons — the flyout's own "button" children — opens beside
// it. The visible button looks like the child that stands for the bound
// source's value (a 16-bit source against each child's "command-id", a text
// source against its "command"), and every change of the source closes the
// strip. Holding the visible button down ("hold-time", 500 ms) opens and
// closes the strip. The platform peer makes the strip's window. Main thread
// only.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "app/databinding/EventResponder.h"
#include "app/framework/Attribute.h"
#include "app/framework/Object.h"

namespace Quarn::Brushwerk::Framework {

class Button;

class Flyout : public Object, public DataBinding::EventResponder {
 public:
  explicit Flyout(IFrameworkObject* parent);

  // Object's attributes ("flyout-width", "flyout-height", "hold-time",
  // "default" among them); a row unless the layout gives a flow.
  void ReadLayoutAttributes(std::map<std::string, std::string>& attributes) override;
  // Makes the visible toolbox button beside the flyout, then binds.
  void Create() override;
  // The default child's look on the visible button and the strip's size
  // from the children; the children laid out in a row.
  void ApplyInitialState() override;
  void OnDataSourceChanged(DataBinding::IDataSource* source) override;
  void OnDataChanged(DataBinding::IDataSource* source) override { OnDataSourceChanged(source); }
  // The parent's flow places the visible button, never the flyout.
  bool IsFlowable() override { return false; }
  int32_t GetIndentX() override { return 3; }
  int32_t GetIndentY() override { return 3; }
  int32_t GetSpacingX() override { return 3; }
  int32_t GetSpacingY() override { return 3; }
  int32_t GetNormalWidth() override { return 48; }
  int32_t GetNormalHeight() override { return 40; }

  // Opens the strip at the flyout's bounds, or closes it.
  virtual void Toggle();
  // The visible button held down.
  void OnClickAndHold(DataBinding::IEventSender* sender,
                      DataBinding::IEventArguments* arguments) override;

  Button* GetVisibleButton() const { return visibleButton_; }
  int32_t GetFlyoutWidth() const { return flyoutWidth_.GetValue(); }
  int32_t GetFlyoutHeight() const { return flyoutHeight_.GetValue(); }

 private:
  Button* visibleButton_ = nullptr;
  DataBinding::Attribute<int32_t, IFrameworkObject> flyoutWidth_;
  DataBinding::Attribute<int32_t, IFrameworkObject> flyoutHeight_;
  DataBinding::Attribute<int32_t, IFrameworkObject> holdTime_;
  DataBinding::Attribute<int16_t, IFrameworkObject> default_;
};

}  // namespace Quarn::Brushwerk::Framework
