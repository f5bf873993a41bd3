#include "app/framework/widgets/Label.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "app/databinding/EventResponder.h"
#include "app/framework/KeyedValues.h"
#include "app/menus/CommandTable.h"
#include "foundation/TextEncoding.h"

namespace Quarn::Brushwerk::Framework {

namespace db = DataBinding;
namespace ut = Utility;

namespace {

constexpr const char* kResponderPrefix = "event-responder:";

// A packed colour word: 255 minus the alpha in the top byte, then red,
// green and blue. False for a text that is not wholly a hexadecimal number,
// which leaves the colour unset rather than reading a prefix.
bool ReadPackedColor(const std::string& text, ut::ColorARGB& color) {
  errno = 0;
  char* end = nullptr;
  const unsigned long value = std::strtoul(text.c_str(), &end, 16);
  if (end == text.c_str() || *end != '\0' || errno == ERANGE || value > 0xFFFFFFFFul) return false;
  const auto word = static_cast<uint32_t>(value);
  color = ut::ColorARGB{uint8_t(255 - (word >> 24)), uint8_t(word >> 16), uint8_t(word >> 8),
                        uint8_t(word)};
  return true;
}

}  // namespace

Label::Label(IFrameworkObject* parent) : Object(parent), traits_(parent) {
  SetTextStyle(kLabelTextStyle);
}

Label::~Label() = default;

void Label::CreateWithText(const std::wstring& text, const Rect& bounds) {
  Object::SetCaption(text);
  X().Set(bounds.x);
  Y().Set(bounds.y);
  Width().Set(bounds.width);
  Height().Set(bounds.height);
  Create();
}

void Label::ReadLayoutAttributes(std::map<std::string, std::string>& attributes) {
  Object::ReadLayoutAttributes(attributes);
  const auto text = [&attributes](const char* name) -> const std::string& {
    return attributes[name];
  };
  if (!text("color").empty()) traits_.ParseColorScheme(SystemStringToWString(text("color")));
  ut::ColorARGB color;
  if (!text("font-color").empty() && ReadPackedColor(text("font-color"), color))
    traits_.SetColor(ut::DrawingTraits::kForeground, color);
  if (!text("font-size").empty()) {
    fontSize_.SetText(SystemStringToWString(text("font-size")));
    resolvedFontSize_ = fontSize_.Resolve();
  }
  ReadFormatterAttributes(attributes);
  clickText_ = text("onClick");
  retainFocus_ = text("retain-focus") != "false";
  const std::string& sticky = text("enabled-sticky");
  if (sticky.find("data-source:") != std::string::npos)
    stickyText_ = sticky;
  else
    sticky_ = sticky == "true";
  static_ = text("static") == "true";
}

void Label::Create() {
  ConnectFormatter(this);
  Object::Create();
  if (clickText_.starts_with(kResponderPrefix)) {
    const std::string name = clickText_.substr(std::char_traits<char>::length(kResponderPrefix));
    if (db::IEventResponder* responder = db::FindResponderByName(nullptr, name))
      click_.AddResponder(responder);
  } else if (!clickText_.empty()) {
    commandKey_ = clickText_;
  }
  if (!stickyText_.empty())
    stickyBinding_.Bind(stickyText_, &sticky_, this, &Label::OnStickySourceChanged);
}

void Label::OnDataSourceChanged(db::IDataSource* source) {
  if (source != nullptr) SetCaption(Format(source));
}

bool Label::FitIntoRect(Rect& rect) {
  if ((GetTextStyle() & ut::TextAlignment::kScale) == 0 || !HasCaption())
    return Object::FitIntoRect(rect);
  FitFontToBounds(static_cast<float>(rect.width), static_cast<float>(rect.height));
  const int32_t height = GetCaptionSize().y;
  if (height < rect.height) {
    rect.y += (rect.height - height) / 2;
    rect.height = height;
  }
  return true;
}

void Label::FitFontToBounds(float width, float height) {
  const auto characters = static_cast<float>(GetCaption().size());
  // An empty caption leaves the width no say rather than dividing by zero.
  float size = std::min(0.8f * height, resolvedFontSize_);
  if (characters > 0) size = std::min(size, 1.75f * width / characters);
  SetFont(static_cast<int32_t>(size), 0);
}

void Label::HandleClick() {
  if (!IsEnabled()) return;
  click_.Fire(this);
  if (!commandKey_.empty()) Menus::execute_command_by_name(commandKey_, nullptr, 0, 0);
  if ((GetExternTriggers() & kExternActivate) != 0) LoadExtern();
}

void Label::HandleMouseEnter() {
  if (IsEnabled() && !static_) Dispatch(GetParent(), &MouseResponder::OnMouseEnter);
}

void Label::HandleMouseLeave() {
  if (IsEnabled() && !static_) Dispatch(GetParent(), &MouseResponder::OnMouseLeave);
}

void Label::HandleMouseDown() {
  if (IsEnabled() && !static_) Dispatch(GetParent(), &MouseResponder::OnMouseDown);
}

void Label::HandleMouseUp() {
  if (IsEnabled() && !static_) Dispatch(GetParent(), &MouseResponder::OnMouseUp);
}

void Label::SetLookState(uint8_t state) {
  lookState_ = state;
  RefreshAppearance();
}

void Label::OnMouseEnter(MouseResponder*) {
  SetLookState(sticky_ ? kLookPressed : kLookHighlighted);
}

void Label::OnMouseUp(MouseResponder*) {
  SetLookState(sticky_ ? kLookPressed : kLookHighlighted);
}

void Label::OnMouseLeave(MouseResponder*) {
  SetLookState(sticky_ ? kLookPressed : kLookNormal);
}

void Label::OnMouseDown(MouseResponder*) {
  SetLookState(kLookPressed);
}

void Label::OnStickySourceChanged(db::IDataSource*) {
  SetLookState(sticky_ ? kLookPressed : kLookNormal);
}

}  // namespace Quarn::Brushwerk::Framework
