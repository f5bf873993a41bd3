// A toggle button that owns a separately loaded layout, its content, and
// places the content beside itself when it is clicked ("popup"). The popup
// makes the button in its own parent (attributes copied from its element:
// "image-file", "overlay", "enabled", "tool-tip"), owns the boolean source
// "toggle" names, which the button writes as a toggle, and loads the content
// from the resources' "Framework/Popups" folder once, at its initial state.
// Showing and hiding the content is the content's own binding to the toggle
// source; the popup only places it ("content-position" "bottom-center" or
// "top-left", moved by "content-offset", kept on the main display). It
// draws nothing itself. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "app/databinding/DataSource.h"
#include "app/databinding/EventResponder.h"
#include "app/framework/Object.h"

namespace Quarn::Brushwerk::Framework {

class Button;

class Popup : public Object {
 public:
  enum : uint8_t { kNoPosition = 0, kTopLeft = 1, kBottomCenter = 2 };

  explicit Popup(IFrameworkObject* parent);
  ~Popup() override;

  void ReadLayoutAttributes(std::map<std::string, std::string>& attributes) override;
  // Makes the button beside the popup.
  void Create() override;
  // Loads the content layout, once.
  void ApplyInitialState() override;
  // A click of the button: the content is placed at it.
  void PlaceContent(DataBinding::IEventSender* sender, DataBinding::IEventArguments* arguments);

  Button* GetButton() const { return button_; }
  IFrameworkObject* GetContent() const { return content_.get(); }
  DataBinding::DataSource<bool>* GetToggleSource() const { return toggle_.get(); }
  uint8_t GetContentPosition() const { return contentPosition_; }

 private:
  class ClickHandler : public DataBinding::EventResponder {
   public:
    explicit ClickHandler(Popup* owner) : EventResponder(""), owner_(owner) {}
    void HandleEvent(DataBinding::IEvent*, DataBinding::IEventSender* sender,
                     DataBinding::IEventArguments* arguments) override {
      owner_->PlaceContent(sender, arguments);
    }

   private:
    Popup* owner_;
  };

  int32_t buttonHoldTime_ = 0;
  std::unique_ptr<DataBinding::DataSource<bool>> toggle_;
  Button* button_ = nullptr;
  std::string contentName_;
  std::unique_ptr<IFrameworkObject> content_;
  uint8_t contentPosition_ = kNoPosition;
  Point contentOffset_{0, 0};
  std::string imageFile_, overlay_, toggleName_, enabled_, toolTip_;
  // Last: it leaves the button's click event before anything else goes.
  ClickHandler clickHandler_;
};

}  // namespace Quarn::Brushwerk::Framework
