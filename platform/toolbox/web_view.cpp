#include "platform/toolbox/web_view.h"

#include "platform/toolbox/window_classes.h"

namespace bw::platform {

namespace web_view_detail {

std::vector<std::string>& load_log() {
  static std::vector<std::string> log;
  return log;
}

}  // namespace web_view_detail

CWebControl::CWebControl(const QDRect& global) : window_bounds_(global) {
  if (CreateNewWindow(kFloatingWindowClass, 0, &global, &window_) != kNoErr) window_ = nullptr;
  if (window_ == nullptr) return;
  view_bounds_ = {0, 0, static_cast<int16_t>(global.bottom - global.top),
                  static_cast<int16_t>(global.right - global.left)};
  if (CreateUserPaneControl(window_, &view_bounds_, 0, &control_) != kNoErr) control_ = nullptr;
}

CWebControl::~CWebControl() {
  if (window_ != nullptr) DisposeWindow(window_);
}

void CWebControl::LoadURL(const std::string& address) {
  loads_.push_back(address);
  web_view_detail::load_log().push_back(address);
}

void CWebControl::Place(const QDRect& global, const QDRect& view) {
  window_bounds_ = global;
  view_bounds_ = view;
  if (window_ == nullptr) return;
  MoveWindow(window_, global.left, global.top, false);
  SizeWindow(window_, static_cast<int16_t>(global.right - global.left),
             static_cast<int16_t>(global.bottom - global.top), false);
  SetControlBounds(control_, &view);
}

const std::vector<std::string>& web_view_load_log() {
  return web_view_detail::load_log();
}

void reset_web_views_for_tests() {
  web_view_detail::load_log().clear();
}

}  // namespace bw::platform
