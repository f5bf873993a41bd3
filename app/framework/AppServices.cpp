#include "app/framework/AppServices.h"

#include "app/databinding/NumberPunctuation.h"
#include "app/services/ApplicationDefaults.h"
#include "app/services/StringTables.h"
#include "foundation/TextEncoding.h"
#include "foundation/VXBundle.h"
#include "platform/toolbox/display.h"

namespace Quarn::Brushwerk::Framework {

namespace app_services_detail {

constexpr int32_t kScrollBarRoom = 15;

// Callers keep the pointer GetScreenBounds answers, so the rectangles live
// for the whole run; each call refreshes the one it answers.
QDRect& screen_rect(bool whole) {
  static QDRect whole_rect;
  static QDRect usable_rect;
  return whole ? whole_rect : usable_rect;
}

QDRect to_qd(const bw::platform::RegionRect& r) {
  using bw::platform::clamp_to_int16;
  return QDRect{clamp_to_int16(r.top), clamp_to_int16(r.left), clamp_to_int16(r.bottom),
                clamp_to_int16(r.right)};
}

}  // namespace app_services_detail

void IAppServices::AdjustDisplayRect(IntRect& rect) {
  if (!ShowScrollBars()) return;
  rect.right -= app_services_detail::kScrollBarRoom;
  rect.bottom -= app_services_detail::kScrollBarRoom;
}

bool AppServices::FindResourceFile(const TVXStringUTF8& name, TVXStringUTF8& path) {
  return FindBundleResourcePath(name, path);
}

// The product texts are the string tables' own, so that a placeholder
// filled by the string files and one filled through these services agree.
std::wstring AppServices::GetShortProductName() {
  return UTF8ToWString(kShortProductName);
}

std::wstring AppServices::GetSimpleProductName() {
  return UTF8ToWString(kSimpleProductName);
}

std::wstring AppServices::GetFullProductName() {
  return UTF8ToWString(kFullProductName);
}

std::wstring AppServices::GetCopyrightYear() {
  return UTF8ToWString(kCopyrightYear);
}

float AppServices::GetScreenResolution(int32_t display) {
  return bw::platform::DisplayPixelsPerInch(display);
}

float AppServices::GetMenuBarHeight() {
  return static_cast<float>(bw::platform::MenuBarHeight()) * 0.8f;
}

const QDRect* AppServices::GetScreenBounds(bool whole) {
  const auto& displays = bw::platform::Displays();
  const bw::platform::DisplayInfo& main =
      displays[static_cast<size_t>(bw::platform::MainDisplayIndex())];
  QDRect& rect = app_services_detail::screen_rect(whole);
  rect = app_services_detail::to_qd(whole ? main.bounds : main.work_area);
  return &rect;
}

void AppServices::AdjustForScrollBars(Utility::Rect& rect) {
  if (!ShowScrollBars()) return;
  rect.width -= app_services_detail::kScrollBarRoom;
  rect.height -= app_services_detail::kScrollBarRoom;
}

std::locale AppServices::GetNumberLocale(wchar_t point) {
  return DataBinding::MakeForcedDecimalPointLocale(point);
}

std::string AppServices::GetApplicationDefault(const std::string& key) {
  return GetApplicationDefaultValue(key);
}

IAppServices* GetAppServices() {
  static AppServices* services = nullptr;
  if (services == nullptr) services = new AppServices();
  return services;
}

IDebugServices* GetDebugServices() {
  return dynamic_cast<IDebugServices*>(GetAppServices());
}

std::string GetApplicationDefaultValue(const std::string& key) {
  return ApplicationDefaults::Instance().Get(key, "");
}

}  // namespace Quarn::Brushwerk::Framework

bool& ShowScrollBars() {
  static bool shown = false;
  return shown;
}
