#include "app/workspace/welcome/WebControl.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/toolbox/window_classes.h"

namespace web = bw::platform::web;
namespace bp = bw::platform;

namespace {

constexpr size_t kUrlBufferSize = 1024;
constexpr size_t kPrefixSize = 256;
constexpr int16_t kViewInset = 3;

struct StoredEntry {
  char prefix[kPrefixSize];
  UrlCommandHandler handler;
};

struct WebControlGlobals {
  std::vector<StoredEntry> table;
  int32_t created = 0;
};
WebControlGlobals& globals() {
  static WebControlGlobals g;
  return g;
}

void dispatch_from_page(const char* url) {
  DispatchUrlCommand(url);
}

QDRect moved(const QDRect& r, int32_t dh, int32_t dv) {
  return QDRect{int16_t(r.top + dv), int16_t(r.left + dh), int16_t(r.bottom + dv),
                int16_t(r.right + dh)};
}

}  // namespace

CWebControl::CWebControl(bp::WindowRef host, const QDRect& bounds, bool scrolling, bool option)
    : bounds_(bounds),
      width_(int16_t(bounds.right - bounds.left)),
      height_(int16_t(bounds.bottom - bounds.top)),
      host_(host),
      scrolling_(scrolling),
      option_(option) {
  ++globals().created;
}

CWebControl::CWebControl(bp::WindowRef host, const QDRect& bounds)
    : CWebControl(host, bounds, false, false) {}

CWebControl::CWebControl(bp::WindowRef host) : CWebControl(host, QDRect{0, 0, 0, 0}) {}

CWebControl::~CWebControl() = default;

void CWebControl::EnsureWindow() {
  web::SetUrlProtocolHandler(&dispatch_from_page);
  if (frame_) return;
  const int32_t h = host_ != nullptr ? host_->bounds.left : 0;
  const int32_t v = host_ != nullptr ? host_->bounds.top : 0;
  frame_ = web::CreatePageFrame(moved(bounds_, h, v), scrolling_);
  if (frame_) frame_->SetLoadNotification(&CWebControl::frame_loaded, this);
}

void CWebControl::LoadPageFile(const std::string& path, const std::string& relative) {
  EnsureWindow();
  if (!frame_) return;
  std::string address = web::FileAddress(path);
  if (!relative.empty()) address = web::ResolveAddress(address, relative);
  frame_->Load(address, scrolling_);
}

bool CWebControl::Show(bool show) {
  EnsureWindow();
  if (bp::WindowRef w = GetWindow()) bp::ShowHide(w, show);
  return show;
}

void CWebControl::Reload() {
  if (frame_) frame_->Reload();
}

void CWebControl::SetFrameBounds(const QDRect& rect, const QDRect& clip) {
  bp::WindowRef w = GetWindow();
  if (w == nullptr) return;
  const int32_t h = host_ != nullptr ? host_->bounds.left : 0;
  const int32_t v = host_ != nullptr ? host_->bounds.top : 0;
  const QDRect whole = moved(rect, h, v), cut = moved(clip, h, v);
  const QDRect shown{std::max(whole.top, cut.top), std::max(whole.left, cut.left),
                     std::min(whole.bottom, cut.bottom), std::min(whole.right, cut.right)};
  bp::MoveWindow(w, shown.left, shown.top, false);
  bp::SizeWindow(w, int16_t(std::max(0, shown.right - shown.left)),
                 int16_t(std::max(0, shown.bottom - shown.top)), false);
  frame_->SetViewFrame(
      QDRect{int16_t(whole.top - shown.top), int16_t(whole.left - shown.left + kViewInset),
             int16_t(whole.bottom - shown.top), int16_t(whole.right - shown.left - kViewInset)});
}

void CWebControl::SetFrameLoadNotification(FrameLoadProc callback) {
  on_load_ = callback;
}

void CWebControl::frame_loaded(const char* address, void* context) {
  auto* self = static_cast<CWebControl*>(context);
  if (self->on_load_ != nullptr) self->on_load_(address);
}

void CWebControl::SetVariable(const std::string& name, const std::string& value) {
  if (!frame_) return;
  std::string escaped;
  for (const char c : value) {
    switch (c) {
      case '\\':
        escaped += "\\\\";
        break;
      case '"':
        escaped += "\\\"";
        break;
      case '\n':
        escaped += "\\n";
        break;
      case '\r':
        escaped += "\\r";
        break;
      default:
        escaped += c;
    }
  }
  std::string statement = name + " = \"" + escaped + "\";";
  if (statement.size() > kUrlBufferSize - 1) statement.resize(kUrlBufferSize - 1);
  frame_->EvaluateScript(statement);
}

void CWebControl::CallFunction(const std::string& name) {
  if (!frame_) return;
  std::string statement = name + "();";
  if (statement.size() > kUrlBufferSize - 1) statement.resize(kUrlBufferSize - 1);
  frame_->EvaluateScript(statement);
}

void CWebControl::AddOption(const std::string& element_id, const std::string& text) {
  if (frame_) frame_->AddSelectOption(element_id, text);
}

void CWebControl::SetChecked(const std::string& element_id, bool checked) {
  if (frame_) frame_->SetElementChecked(element_id, checked);
}

void CWebControl::SetInnerHTML(const std::string& element_id, const std::string& html) {
  if (frame_) frame_->SetElementInnerHTML(element_id, html);
}

bp::WindowRef CWebControl::GetWindow() const {
  return frame_ ? frame_->window() : nullptr;
}

int32_t web_controls_created() {
  return globals().created;
}

void RegisterUrlCommands(const UrlCommandEntry* entries, size_t count) {
  std::vector<StoredEntry>& table = globals().table;
  for (size_t i = 0; i < count; ++i) {
    StoredEntry e{};
    std::strncpy(e.prefix, entries[i].prefix != nullptr ? entries[i].prefix : "", kPrefixSize - 1);
    e.handler = entries[i].handler;
    const bool known = std::any_of(table.begin(), table.end(), [&e](const StoredEntry& t) {
      return t.handler == e.handler && std::strcmp(t.prefix, e.prefix) == 0;
    });
    if (!known) table.push_back(e);
  }
}

int DispatchUrlCommand(const char* url) {
  char buffer[kUrlBufferSize] = {};
  std::strncpy(buffer, url != nullptr ? url : "", kUrlBufferSize - 1);
  for (const StoredEntry& e : globals().table) {
    if (std::strncmp(buffer, e.prefix, std::strlen(e.prefix)) == 0)
      return e.handler != nullptr ? e.handler(buffer) : 0;
  }
  return 0;
}

bool url_command_matches(const char* url) {
  return std::any_of(globals().table.begin(), globals().table.end(), [url](const StoredEntry& e) {
    return std::strncmp(url, e.prefix, std::strlen(e.prefix)) == 0;
  });
}

size_t url_command_count() {
  return globals().table.size();
}

void reset_web_controls_for_tests() {
  globals() = WebControlGlobals{};
}
