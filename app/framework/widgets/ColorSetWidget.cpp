#include "app/framework/widgets/ColorSetWidget.h"

#include <cmath>

#include "app/databinding/DataSource.h"
#include "app/databinding/DataSourceRegistry.h"
#include "app/databinding/XmlNode.h"
#include "app/framework/DisplayRects.h"
#include "app/framework/DrawingTraits.h"
#include "app/framework/ObjectFactory.h"
#include "app/framework/widgets/Button.h"
#include "rip/PackedColour.h"

namespace db = Quarn::Brushwerk::DataBinding;
namespace ut = Quarn::Brushwerk::Utility;

namespace QrnPref::Detail {

ut::UnitValue<int32_t> ConversionPolicy<ut::UnitValue<int32_t>>::Read(const std::wstring& text) {
  if (text.empty()) return ut::UnitValue<int32_t>(0);
  return ut::UnitValue<int32_t>::FromText(text);
}

}  // namespace QrnPref::Detail

namespace Quarn::Brushwerk::DataBinding {

XmlNode* AttributeType<ut::UnitValue<int32_t>>::CreateSchemaNode() const {
  auto* type = new XmlNode("xs:simpleType");
  type->SetAttribute("name", GetTypeName());
  auto* restriction = new XmlNode("xs:restriction");
  restriction->SetAttribute("base", "xs:string");
  for (const char* unit : {"cm", "mm", "in", "u", "%w", "%h", ""}) {
    auto* pattern = new XmlNode("xs:pattern");
    pattern->SetAttribute("value", std::string("([0-9])*([ ])*") + unit);
    restriction->AddChild(pattern);
  }
  type->AddChild(restriction);
  return type;
}

}  // namespace Quarn::Brushwerk::DataBinding

namespace Quarn::Brushwerk::Framework {

namespace color_set_detail {

constexpr uint32_t kTransparentWhite = 0xFFFFFFFFu;

// The swatch's background as a packed pixel (255 - alpha in bits 24-31).
uint32_t BackgroundPixel(Button* button) {
  const ut::ColorARGB c = button->GetDrawingTraits()->GetColor(
      ut::DrawingTraits::kBackground, ut::ColorARGB::FromValue(kTransparentWhite));
  return uint32_t(255 - c.alpha) << 24 | uint32_t(c.red) << 16 | uint32_t(c.green) << 8 | c.blue;
}

}  // namespace color_set_detail

namespace csd = color_set_detail;

ColorSet::ColorSet(IFrameworkObject* parent)
    : Object(parent),
      rows_("rows", 1, this),
      columns_("columns", 0, this),
      minSwatchWidth_("min-swatch-width", ut::UnitValue<int32_t>(25), this),
      clickHandler_(this) {}

ColorSet::~ColorSet() {
  for (Button* swatch : swatches_) swatch->GetClickEvent().RemoveResponder(&clickHandler_);
}

void ColorSet::ReadLayoutAttributes(std::map<std::string, std::string>& attributes) {
  Object::ReadLayoutAttributes(attributes);
  if (columns_.GetValue() == 0) {
    const int32_t minimum = minSwatchWidth_.GetValue().Resolve();
    // A minimum of no width cannot count the columns (and would ask for a
    // button per pixel of the display): one column then.
    if (minimum <= 0) {
      columns_.SetValue(1);
    } else {
      Rect display;
      ut::GetMainDisplayRect(display);
      columns_.SetValue(int32_t(std::floor(double(display.width) / double(minimum))));
    }
  }
  if (Spacing().x == ut::kUnsetLength || Spacing().y == ut::kUnsetLength) Spacing() = {0, 0};
}

void ColorSet::Create() {
  Object::Create();
  for (int32_t row = 0; row < rows_.GetValue(); ++row) {
    for (int32_t column = 0; column < columns_.GetValue(); ++column) {
      LayoutAttributes attributes{{"image-button-type", "iconic; show-border"},
                                  {"image-align", "size-to-fit"},
                                  {"visible", "false"}};
      IFrameworkObject* made =
          ObjectFactory().CreateChildObjects("button", GetParent(), attributes);
      auto* button = dynamic_cast<Button*>(made);
      if (button == nullptr) continue;
      swatches_.push_back(button);
      button->SetFlowable(false);
      button->GetClickEvent().AddResponder(&clickHandler_);
    }
  }
  AssignSwatchColors(columns_.GetValue());
}

void ColorSet::AssignSwatchColors(int32_t n) {
  if (colorsAssigned_) return;
  const int32_t shown = n <= 2 ? 3 : n;
  const int32_t step = 255 / (shown - 2);
  auto swatch = swatches_.begin();
  const int32_t rows = rows_.GetValue();
  for (int32_t r = 0; r < rows; ++r) {
    const uint32_t lightness = r == 0 ? 128 : 200;
    double sum = 0;
    for (int32_t i = 0; i < columns_.GetValue(); ++i) {
      uint32_t colour = csd::kTransparentWhite;
      bool active = true;
      const bool tint = rows > 1 && r > 0;
      if (i == 0) {
        colour = tint ? 0x00AAAAAAu : 0x00000000u;
      } else if (i == 1) {
        colour = tint ? 0x00444444u : 0x00FFFFFFu;
      } else if (i < shown) {
        const auto hue = uint32_t(int64_t(255.0 * sum + 0.5) & 0xFF);
        sum += step;
        colour = hls_to_rgb(lightness << 8 | 255u << 16 | hue << 24);
      } else {
        active = false;
      }
      if (swatch == swatches_.end()) continue;
      Button* button = *swatch++;
      button->SetBackgroundColor(colour);
      if (active) {
        button->Enable();
        button->Show();
      } else {
        button->Disable();
        button->Hide();
      }
      button->Invalidate();
    }
  }
  colorsAssigned_ = true;
  assignedColumns_ = n;
}

void ColorSet::SetBounds(int32_t x, int32_t y, int32_t width, int32_t height) {
  Object::SetBounds(x, y, width, height);
  const int32_t w = Width().Resolve(), h = Height().Resolve();
  const int32_t columns = columns_.GetValue(), rows = rows_.GetValue();
  if (w == ut::kUnsetLength || h == ut::kUnsetLength || columns == 0 || rows == 0) return;
  int32_t fit = columns;
  // Whole cells: the width is divided in whole numbers, then held as a real.
  const int32_t wholeCell = w / columns;
  double cellWidth = wholeCell;
  const int32_t minimum = minSwatchWidth_.GetValue().Resolve();
  if (minimum > cellWidth && minimum > 0) {
    cellWidth = minimum;
    fit = int32_t(std::floor(double(w) / cellWidth));
  }
  // The colours follow the number of columns shown: narrowed, they spread
  // over fewer; widened again, the hidden ones come back in colour.
  if (fit != assignedColumns_) colorsAssigned_ = false;
  const auto cellW = int32_t(cellWidth);
  const int32_t cellH = h / rows;
  int32_t skip = std::max(columns - fit, 0);
  if (skip >= columns) skip = columns - 1;
  const int32_t spaceX = GetSpacingX(), spaceY = GetSpacingY();
  auto swatch = swatches_.begin();
  int32_t top = Y().Resolve();
  for (int32_t row = 0; row < rows; ++row) {
    int32_t left = X().Resolve();
    for (int32_t i = 0; i < fit && swatch != swatches_.end(); ++i) {
      Button* button = *swatch++;
      button->SetBounds(left + spaceX / 2, top + spaceY / 2, cellW - spaceX, cellH - spaceY);
      button->Show();
      left += cellW;
    }
    for (int32_t i = 0; i < skip && swatch != swatches_.end(); ++i) ++swatch;
    top += cellH;
  }
  AssignSwatchColors(fit);
}

void ColorSet::Relayout() {
  Object::Relayout();
  SetBounds(X().Resolve(), Y().Resolve(), Width().Resolve(), Height().Resolve());
}

void ColorSet::OnSwatchClick(db::IEventSender* sender, db::IEventArguments*) {
  auto* button = dynamic_cast<Button*>(sender);
  if (button == nullptr) return;
  auto* source = dynamic_cast<db::DataSource<uint32_t>*>(
      db::FindOrCreateDataSource(db::GetDataSourceCollection(), "current-color-rgb"));
  if (source == nullptr) return;
  const uint32_t pixel = csd::BackgroundPixel(button);
  // Every click reaches the listeners once: the setter notifies when the
  // value changes, and an unchanged value is announced here.
  if (source->GetValue() == pixel) {
    source->NotifyListeners();
  } else {
    source->SetValue(pixel);
  }
}

}  // namespace Quarn::Brushwerk::Framework
