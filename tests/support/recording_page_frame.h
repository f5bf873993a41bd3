// A page frame that draws nothing and records what it is told, for the
// tests of the windows that show pages: every load (the load notification
// fires at once with the address, as the drawn frame's does), every
// statement evaluated (assignments kept as page variables), the options,
// checks and inner HTML set by element id. Frames are listed in the order
// they were made; install() makes CreatePageFrame hand them out.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/toolbox/window_classes.h"
#include "platform/web/page_document.h"
#include "platform/web/page_frame.h"

namespace bwtest {

class RecordingPageFrame final : public bw::platform::web::PageFrame {
 public:
  explicit RecordingPageFrame(const QDRect& global) : global(global) {
    if (bw::platform::CreateNewWindow(bw::platform::kSimpleWindowClass, 0, &global, &window_) != 0)
      window_ = nullptr;
  }
  ~RecordingPageFrame() override {
    if (window_ != nullptr) bw::platform::DisposeWindow(window_);
    for (RecordingPageFrame*& f : frames())
      if (f == this) f = nullptr;
  }

  bw::platform::WindowRef window() const override { return window_; }
  void Load(const std::string& address, bool scrolling) override {
    loads.push_back(address);
    address_ = address;
    scrolling_ = scrolling;
    if (callback_ != nullptr) callback_(address.c_str(), context_);
  }
  void Reload() override { Load(address_, scrolling_); }
  bool scrolling() const override { return scrolling_; }
  std::string address() const override { return address_; }
  void SetViewFrame(const QDRect& view) override { this->view = view; }
  void SetLoadNotification(bw::platform::web::FrameLoadCallback callback, void* context) override {
    callback_ = callback;
    context_ = context;
  }
  bool EvaluateScript(const std::string& statement) override {
    statements.push_back(statement);
    const bw::platform::web::PageStatement st = bw::platform::web::ParsePageStatement(statement);
    if (st.kind == bw::platform::web::PageStatement::kAssign) variables[st.name] = st.value;
    if (st.kind == bw::platform::web::PageStatement::kCall) calls.push_back(st.name);
    return st.kind != bw::platform::web::PageStatement::kNone;
  }
  void AddSelectOption(const std::string& id, const std::string& text) override {
    options[id].push_back(text);
  }
  void SetElementChecked(const std::string& id, bool on) override { checked[id] = on; }
  bool SetElementInnerHTML(const std::string& id, const std::string& html) override {
    inner_html[id] = html;
    return true;
  }
  std::string Variable(const std::string& name) const override {
    const auto it = variables.find(name);
    return it == variables.end() ? std::string() : it->second;
  }
  // Tells the frame's listener that a page (or a part of one) loaded.
  void ReportLoad(const std::string& address) {
    if (callback_ != nullptr) callback_(address.c_str(), context_);
  }

  QDRect global;
  QDRect view{0, 0, 0, 0};
  std::vector<std::string> loads, statements, calls;
  std::map<std::string, std::string> variables, inner_html;
  std::map<std::string, std::vector<std::string>> options;
  std::map<std::string, bool> checked;

  // Every frame made since install(), in order (null once destroyed).
  static std::vector<RecordingPageFrame*>& frames() {
    static std::vector<RecordingPageFrame*> list;
    return list;
  }
  static void install() {
    frames().clear();
    bw::platform::web::set_page_frame_maker_for_tests(
        [](const QDRect& global, bool) -> std::unique_ptr<bw::platform::web::PageFrame> {
          auto frame = std::make_unique<RecordingPageFrame>(global);
          frames().push_back(frame.get());
          return frame;
        });
  }

 private:
  bw::platform::WindowRef window_ = nullptr;
  std::string address_;
  bool scrolling_ = false;
  bw::platform::web::FrameLoadCallback callback_ = nullptr;
  void* context_ = nullptr;
};

}  // namespace bwtest
