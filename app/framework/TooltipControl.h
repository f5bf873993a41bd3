// An object's tool tip as a help tag on its native control. Every framework
// object owns one; Object::Create attaches it when the object has a tool
// tip, and SetToolTip again for every text that is not empty (an empty text
// leaves the tag in place). Only an object that owns a native control
// (INativeControlOwner, which the native peers' base implements) gets a
// tag; the others keep a null control.
//
// A tool tip that is a data-source reference, or an object whose
// "tool-tip" attribute shares a wide-text source, makes the tag follow that
// source: each change of its text replaces the tag (an empty text keeps
// it). Constructing one sets the process-wide tag delay to 500 ms, so every
// new object resets it. Main thread only.
#pragma once

#include <string>

#include "app/databinding/DataListener.h"
#include "platform/toolbox/controls.h"

namespace Quarn::Brushwerk::Framework {

class IFrameworkObject;

// A framework object that stands for a native control.
class INativeControlOwner {
 public:
  virtual ~INativeControlOwner() = default;
  virtual bw::platform::ControlRef GetControl() = 0;
};

class TooltipControl {
 public:
  static constexpr int32_t kTagDelayMs = 500;

  TooltipControl();
  virtual ~TooltipControl() = default;
  TooltipControl(const TooltipControl&) = delete;
  TooltipControl& operator=(const TooltipControl&) = delete;

  // Shows the object's tool tip on its control; `shared` is the source its
  // tool-tip attribute shares, when it does.
  void Attach(IFrameworkObject* object, DataBinding::IDataSource* shared = nullptr);
  virtual void OnTextSourceChanged(DataBinding::IDataSource* source);
  // Null before the first attachment to a native object.
  virtual bw::platform::ControlRef GetControl() { return control_; }
  // The text the object last asked to show, native or not.
  const std::wstring& Text() const { return text_; }

 private:
  class Follower : public DataBinding::IDataListener {
   public:
    explicit Follower(TooltipControl* owner) : owner_(owner) {}
    void OnDataChanged(DataBinding::IDataSource* source) override {
      owner_->OnTextSourceChanged(source);
    }

   private:
    TooltipControl* owner_;
  };

  void ShowText(const std::wstring& text);

  std::wstring text_;
  bw::platform::ControlRef control_ = nullptr;
  Follower follower_{this};
};

}  // namespace Quarn::Brushwerk::Framework
