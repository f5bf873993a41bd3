// Controls made by definition id (NewControl): bevel and push buttons, the
// separator line and small tabs, with their click tracking, their regions
// and the tabs' data and geometry.
#include <algorithm>
#include <cstring>

#include "platform/os/text.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/controls_data.h"

namespace bw::platform {

namespace controls_defined_detail {

// A length-prefixed title in the system encoding.
std::wstring title_text(const unsigned char* title) {
  std::wstring out;
  if (title == nullptr || title[0] == 0) return out;
  const PlatformString text =
      SystemToUnicodeLenient(reinterpret_cast<const char*>(title + 1), title[0]);
  for (int32_t i = 0; i < text.length();) {
    const UChar32 c = text.char32At(i);
    out.push_back(wchar_t(c));
    i += U16_LENGTH(c);
  }
  return out;
}

// The small system font's size, as the tabs show their titles.
constexpr int16_t kSmallTitleSize = 11;

int32_t tab_width(const std::wstring& title) {
  int32_t w = 0, h = 0;
  if (GetThemeTextDimensions(title, kSmallTitleSize, &w, &h) != kNoErr)
    w = int32_t(title.size()) * 7;  // no face installed: an even guess
  return w + 2 * kTabTitleMargin;
}

bool is_tabs(ControlRef control) {
  return control != nullptr && control->kind == ControlKind::kTabs;
}

}  // namespace controls_defined_detail

namespace cdd = controls_defined_detail;

// What NewControl makes for an id other than the scroll bar's.
ControlRef new_defined_control(Window* window, const QDRect* bounds, const unsigned char* title,
                               bool visible, int16_t value, int16_t minimum, int16_t maximum,
                               int16_t proc_id, int32_t reference) {
  ControlKind kind = ControlKind::kView;
  switch (proc_id) {
    case kControlBevelButtonNormalBevelProc:
      kind = ControlKind::kBevelButton;
      break;
    case kControlSeparatorLineProc:
      kind = ControlKind::kSeparator;
      break;
    case kControlPushButtonProc:
      kind = ControlKind::kPushButton;
      break;
    case kControlTabSmallProc:
      kind = ControlKind::kTabs;
      break;
    default:
      return nullptr;
  }
  ControlRef control = nullptr;
  if (CreateUserPaneControl(window, bounds, 0, &control) != kNoErr) return nullptr;
  control->kind = kind;
  control->proc_id = proc_id;
  control->title = cdd::title_text(title);
  control->reference = uintptr_t(uint32_t(reference));
  control->visible = visible;
  if (kind == ControlKind::kBevelButton) {
    // The bevel button's minimum and maximum say what it shows, not a range.
    if (minimum == kControlContentCIconRes) {
      control->content.contentType = kControlContentCIconRes;
      control->content.resource_id = maximum;
    }
    return control;
  }
  if (kind == ControlKind::kTabs) {
    control->maximum = std::max<int32_t>(0, maximum);
    control->tab_titles.resize(size_t(control->maximum));
    control->value = std::clamp<int32_t>(value, 0, control->maximum);
  }
  return control;
}

QDRect small_tab_bounds(ControlRef control, int32_t tab) {
  if (!cdd::is_tabs(control) || tab < 1 || tab > int32_t(control->tab_titles.size()))
    return QDRect{0, 0, 0, 0};
  int32_t total = 0, before = 0;
  for (size_t i = 0; i < control->tab_titles.size(); ++i) {
    const int32_t w = cdd::tab_width(control->tab_titles[i]);
    if (int32_t(i) < tab - 1) before += w;
    total += w;
  }
  const QDRect& b = control->bounds;
  const int32_t left =
      b.left + std::max<int32_t>(0, (int32_t(b.right) - b.left - total) / 2) + before;
  const int32_t width = cdd::tab_width(control->tab_titles[size_t(tab - 1)]);
  return QDRect{b.top, int16_t(left), int16_t(b.top + kSmallTabHeight),
                int16_t(std::min<int32_t>(left + width, b.right))};
}

OSStatus GetTabContentRect(ControlRef control, QDRect* rect) {
  if (rect == nullptr) return kParamErr;
  *rect = QDRect{0, 0, 0, 0};
  if (!cdd::is_tabs(control)) return kParamErr;
  const QDRect& b = control->bounds;
  *rect = QDRect{int16_t(b.top + kSmallTabHeight + kTabContentInset),
                 int16_t(b.left + kTabContentInset), int16_t(b.bottom - kTabContentInset),
                 int16_t(b.right - kTabContentInset)};
  if (rect->bottom < rect->top) rect->bottom = rect->top;
  if (rect->right < rect->left) rect->right = rect->left;
  return kNoErr;
}

OSStatus GetControlRegion(ControlRef control, int16_t part, Region* region) {
  if (control == nullptr || region == nullptr ||
      (part != kControlStructureMetaPart && part != kControlEntireControl))
    return kParamErr;
  const QDRect& b = control->bounds;
  region->set_rect(RegionRect{b.left, b.top, b.right, b.bottom});
  return kNoErr;
}

OSStatus set_tab_data(ControlRef control, int16_t part, size_t size, const void* data) {
  if (size != sizeof(ControlTabInfoRec)) return kControlDataNotSupportedErr;
  if (part < 1 || part > int32_t(control->tab_titles.size())) return kParamErr;
  ControlTabInfoRec info;
  std::memcpy(&info, data, sizeof info);
  control->tab_titles[size_t(part - 1)] = cdd::title_text(info.name);
  ++control->redraw_requests;
  return kNoErr;
}

void grow_tabs(ControlRef control) {
  if (cdd::is_tabs(control))
    control->tab_titles.resize(size_t(std::max<int32_t>(0, control->maximum)));
}

int16_t HandleControlClick(ControlRef control, QDPoint where, uint32_t, ControlActionProc action) {
  if (control == nullptr || !IsControlVisible(control) || !control->enabled) return kControlNoPart;
  switch (control->kind) {
    case ControlKind::kScrollBar:
      return TrackControl(control, where, action);
    case ControlKind::kPushButton:
    case ControlKind::kBevelButton: {
      if (!qd_rect_contains(control->bounds, where.h, where.v)) return kControlNoPart;
      while (StillDown()) {
      }
      QDPoint up{};
      GetWindowMouse(control->owner, &up);
      return qd_rect_contains(control->bounds, up.h, up.v) ? kControlButtonPart : kControlNoPart;
    }
    case ControlKind::kTabs: {
      int16_t pressed = 0;
      for (int32_t tab = 1; tab <= int32_t(control->tab_titles.size()); ++tab)
        if (qd_rect_contains(small_tab_bounds(control, tab), where.h, where.v))
          pressed = int16_t(tab);
      if (pressed == 0) return kControlNoPart;
      while (StillDown()) {
      }
      QDPoint up{};
      GetWindowMouse(control->owner, &up);
      if (!qd_rect_contains(small_tab_bounds(control, pressed), up.h, up.v)) return kControlNoPart;
      SetControl32BitValue(control, pressed);
      return pressed;
    }
    default:
      return kControlNoPart;
  }
}

}  // namespace bw::platform
