#include "app/framework/widgets/Popup.h"

#include <algorithm>

#include "app/databinding/KeyedValue.h"
#include "app/framework/DisplayRects.h"
#include "app/framework/ObjectFactory.h"
#include "app/framework/ValueConversions.h"
#include "app/framework/widgets/Button.h"
#include "foundation/TVXStringUTF8.h"
#include "foundation/TextEncoding.h"
#include "foundation/VXBundle.h"

namespace db = Quarn::Brushwerk::DataBinding;
namespace ut = Quarn::Brushwerk::Utility;

namespace Quarn::Brushwerk::Framework {

Popup::Popup(IFrameworkObject* parent) : Object(parent), clickHandler_(this) {}

Popup::~Popup() {
  toggle_.reset();
  content_.reset();
}

void Popup::ReadLayoutAttributes(std::map<std::string, std::string>& attributes) {
  Object::ReadLayoutAttributes(attributes);
  const auto text = [&attributes](const char* name) -> const std::string& {
    return attributes[name];
  };
  imageFile_ = text("image-file");
  contentName_ = text("content");
  overlay_ = text("overlay");
  enabled_ = text("enabled");
  toolTip_ = text("tool-tip");
  std::string name, initial;
  if (db::GetKeyedValue(text("toggle"), "data-source:", ';', name)) {
    toggleName_ = name;
    db::GetKeyedValue(text("toggle"), "default:", ';', initial);
    toggle_ = std::make_unique<db::DataSource<bool>>(name, initial == "true", false);
    toggle_->AddListener(this, true);
  }
  if (text("content-position") == "bottom-center")
    contentPosition_ = kBottomCenter;
  else if (text("content-position") == "top-left")
    contentPosition_ = kTopLeft;
  if (!text("content-offset").empty()) {
    const ut::Size offset =
        QrnPref::Detail::ConvertFromText<ut::Size>(SystemStringToWString(text("content-offset")));
    contentOffset_ = Point{ut::ZeroWhenUnset(offset.x), ut::ZeroWhenUnset(offset.y)};
  }
  // The popup itself takes no room in its parent's flow: its button does.
  SetWeight(0);
}

void Popup::Create() {
  Object::Create();
  LayoutAttributes attributes{{"behaviour", "toggle; retain-focus;"},
                              {"image-button-type", "iconic; no-background"},
                              {"image-file", imageFile_},
                              {"overlay", overlay_},
                              {"enabled", enabled_},
                              {"data-source", toggleName_},
                              {"tool-tip", toolTip_}};
  auto* button =
      dynamic_cast<Button*>(ObjectFactory().CreateChildObjects("button", GetParent(), attributes));
  if (button == nullptr) return;
  button_ = button;
  button->SetHoldTime(buttonHoldTime_);
  button->GetClickEvent().AddResponder(&clickHandler_);
}

void Popup::ApplyInitialState() {
  Object::ApplyInitialState();
  if (content_ != nullptr || contentName_.empty()) return;
  const std::string separator = GetPathSeparator().UTF8String();
  const std::string relative = "Framework" + separator + "Popups" + separator + contentName_;
  TVXStringUTF8 name, found;
  name.SetUTF8(relative.c_str());
  if (!FindBundleResourcePath(name, found)) return;
  content_.reset(CreateObjectFromLayout(found.UTF8String(), nullptr));
}

void Popup::PlaceContent(db::IEventSender*, db::IEventArguments*) {
  if (toggle_ == nullptr || contentPosition_ == kNoPosition || content_ == nullptr ||
      button_ == nullptr)
    return;
  const Rect b = button_->GetScreenBounds();
  const Rect c = content_->GetBounds();
  Point p = contentPosition_ == kBottomCenter
                ? Point{b.x + b.width / 2 - c.width / 2, b.y + b.height}
                : Point{b.x, b.y};
  p.x += contentOffset_.x;
  p.y += contentOffset_.y;
  Rect d;
  ut::GetMainDisplayRect(d);
  // The lower limit first: a content larger than the display keeps its
  // right or bottom edge on the display's.
  p.x = std::min(std::max(p.x, d.x), d.x + d.width - c.width);
  p.y = std::min(std::max(p.y, d.y), d.y + d.height - c.height);
  content_->SetBounds(p.x, p.y, ut::kUnsetLength, ut::kUnsetLength);
}

}  // namespace Quarn::Brushwerk::Framework
