// A grid of colour swatches in a palette layout ("colorset"). The set makes
// rows x columns swatch buttons beside itself (children of its own parent,
// which owns them), paints them with a generated palette (two grey columns
// and a falling sweep of hues; the first row saturated, the others light
// tints), places them in rows and columns inside its own rectangle, and a
// click on a swatch makes the swatch's colour the value of the unsigned
// source "current-color-rgb". It has no view of its own. Main thread only.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <string>

#include "app/databinding/EventResponder.h"
#include "app/databinding/TypedDataSource.h"
#include "app/framework/Attribute.h"
#include "app/framework/Object.h"
#include "app/framework/UnitValue.h"

// The layout length as an attribute value: its text form is the layout's
// (written back as the empty text: a length does not print itself), and two
// lengths are the same value when they resolve alike.
namespace QrnPref::Detail {
template <>
class ConversionPolicy<Quarn::Brushwerk::Utility::UnitValue<int32_t>>
    : public ValueConversionPolicy<
          Quarn::Brushwerk::Utility::UnitValue<int32_t>,
          ConversionPolicy<Quarn::Brushwerk::Utility::UnitValue<int32_t>>> {
 public:
  static std::wstring Write(const Quarn::Brushwerk::Utility::UnitValue<int32_t>&) { return {}; }
  static Quarn::Brushwerk::Utility::UnitValue<int32_t> Read(const std::wstring& text);
};
}  // namespace QrnPref::Detail

namespace Quarn::Brushwerk::DataBinding {
template <>
struct DataSourceValueTraits<Utility::UnitValue<int32_t>> {
  static bool Equal(const Utility::UnitValue<int32_t>& a, const Utility::UnitValue<int32_t>& b) {
    return a.Resolve() == b.Resolve();
  }
};
template <>
class AttributeType<Utility::UnitValue<int32_t>> : public IAttributeType {
 public:
  std::string GetTypeName() const override { return "Object.attributeType.UnitValueLong"; }
  bool IsStandardType() const override { return false; }
  // An "xs:simpleType" restricting "xs:string" to a whole number and one of
  // the length units (or none); the caller owns the tree.
  XmlNode* CreateSchemaNode() const override;
};
}  // namespace Quarn::Brushwerk::DataBinding

namespace Quarn::Brushwerk::Framework {

class Button;

class ColorSet : public Object {
 public:
  explicit ColorSet(IFrameworkObject* parent);
  // Takes its responder off every swatch it made, so none fires into it.
  ~ColorSet() override;

  // Object's attributes ("rows", "columns", "min-swatch-width" among them);
  // "columns" 0 becomes as many as fit across the main display; a spacing
  // missing either part becomes 0 on both.
  void ReadLayoutAttributes(std::map<std::string, std::string>& attributes) override;
  // Makes the swatches (hidden) and colours them.
  void Create() override;
  // Places the swatches inside the rectangle; when the cells would be
  // narrower than the minimum, only the columns that fit are shown and the
  // colours are spread over them.
  void SetBounds(int32_t x, int32_t y, int32_t width, int32_t height) override;
  void Relayout() override;

  // Colours the swatches for `columns` visible columns (once, until a layout
  // changes how many fit).
  void AssignSwatchColors(int32_t columns);
  void OnSwatchClick(DataBinding::IEventSender* sender, DataBinding::IEventArguments* arguments);

  const std::list<Button*>& Swatches() const { return swatches_; }
  int32_t Rows() const { return rows_.GetValue(); }
  int32_t Columns() const { return columns_.GetValue(); }

 private:
  class ClickHandler : public DataBinding::EventResponder {
   public:
    explicit ClickHandler(ColorSet* owner) : EventResponder(""), owner_(owner) {}
    void HandleEvent(DataBinding::IEvent*, DataBinding::IEventSender* sender,
                     DataBinding::IEventArguments* arguments) override {
      owner_->OnSwatchClick(sender, arguments);
    }

   private:
    ColorSet* owner_;
  };

  DataBinding::Attribute<int32_t, IFrameworkObject> rows_;
  DataBinding::Attribute<int32_t, IFrameworkObject> columns_;
  DataBinding::Attribute<Utility::UnitValue<int32_t>, IFrameworkObject> minSwatchWidth_;
  bool colorsAssigned_ = false;
  // The visible columns the colours were last spread over.
  int32_t assignedColumns_ = -1;
  std::list<Button*> swatches_;
  ClickHandler clickHandler_;
};

}  // namespace Quarn::Brushwerk::Framework
