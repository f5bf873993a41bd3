#include "app/framework/widgets/Badge.h"

#include "app/databinding/Event.h"
#include "app/databinding/KeyedValue.h"
#include "app/databinding/TypedDataSource.h"

namespace Quarn::Brushwerk::Framework {

Badge::Badge(IFrameworkObject* parent) : Button(parent) {}

Badge::~Badge() = default;

void Badge::Configure(const std::wstring& onName, const std::wstring& offName, uint8_t align,
                      float sizePercent, int32_t offset, const std::string& responderName,
                      const std::wstring* compareText) {
  InitDynamic(Rect{0, 0, 1, 1}, kKindIconic, compareText, true);
  if (sizePercent >= 0.0f && sizePercent < 100.0f) sizePercent_ = sizePercent;
  offset_ = offset;
  static const std::string kPrefix = "event-responder:";
  if (responderName.compare(0, kPrefix.size(), kPrefix) == 0) {
    if (DataBinding::IEventResponder* responder =
            DataBinding::FindResponderByName(nullptr, responderName.substr(kPrefix.size())))
      GetClickEvent().AddResponder(responder);
  }
  MakeSticky();
  SetImageAlign(align);
  SetFlowable(false);
  Hide();
  on_.reset(LoadFrameworkPicture(onName));
  if (!offName.empty()) off_.reset(LoadFrameworkPicture(offName));
}

Utility::NativePicture* Badge::GetCurrentPicture() {
  auto* state = dynamic_cast<DataBinding::TypedDataSource<bool>*>(GetDataSource());
  if (state == nullptr) return nullptr;
  return state->GetValue() ? on_.get() : off_.get();
}

void Badge::HandleNativeEvent(int32_t kind) {
  if (kind == 1) HandleClick();
}

void Badge::SelectImageSize(int32_t size, bool exact) {
  if (on_ != nullptr) on_->SelectVariant(size, exact);
  if (off_ != nullptr) off_->SelectVariant(size, exact);
}

}  // namespace Quarn::Brushwerk::Framework
