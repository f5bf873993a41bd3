// A test-only native host: a framework object that owns one visible window,
// as the custom windows will for the peers.
#pragma once

#include <array>
#include <map>
#include <string>

#include "app/framework/Object.h"
#include "app/framework/mac/MacObject.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/window.h"

namespace peertest {

namespace fw = Quarn::Brushwerk::Framework;
namespace mac = Quarn::Brushwerk::Framework::Mac;

// The window's content starts at (100, 100) of the desktop.
inline constexpr int32_t kContentLeft = 100, kContentTop = 100;

class Host : public fw::Object, public mac::IMacObject {
 public:
  Host() : Object(nullptr) {
    window = bw::platform::NewWindow({kContentLeft, kContentTop, 500, 400}, "host", true, 0, true,
                                     false, 0);
  }
  mac::WindowRef GetWindow() override { return window; }
  mac::ControlRef GetControl() override {
    mac::ControlRef root = nullptr;
    bw::platform::GetRootControl(window, &root);
    return root;
  }
  bool EmbedsChildren() override { return false; }

  bw::platform::WindowRef window;
};

using Attributes = std::map<std::string, std::string>;

// Top, left, bottom, right, comparable.
inline std::array<int, 4> Edges(const QDRect& r) {
  return {r.top, r.left, r.bottom, r.right};
}

// The life cycle of a layout element, for an object made by the test.
template <typename T>
T* Make(fw::IFrameworkObject* parent, Attributes attributes) {
  auto* object = new T(parent);
  object->ReadLayoutAttributes(attributes);
  object->ResolveUnsetBounds();
  object->Create();
  object->ApplyInitialState();
  return object;
}

// A single object leaves its parent before it dies.
inline void Destroy(fw::IFrameworkObject* object) {
  if (object->GetParent() != nullptr) object->GetParent()->RemoveChild(object);
  delete object;
}

}  // namespace peertest
