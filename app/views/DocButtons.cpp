#include "app/views/DocButtons.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

#include "app/document/model/CanvasBinding.h"
#include "app/document/model/DocumentChanged.h"
#include "app/document/model/Picture.h"
#include "app/document/selection/FrisketDisplay.h"
#include "app/document/selection/SelectionState.h"
#include "app/document/view/ViewState.h"
#include "app/menus/CanvasCommands.h"
#include "app/menus/CommandTable.h"
#include "app/menus/MenuResources.h"
#include "app/services/Alerts.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/GeneralPreferencesRecord.h"
#include "app/views/BwrkEditArea.h"
#include "app/views/DocRedraw.h"
#include "app/views/DocWindow.h"
#include "app/views/DocWindowSeams.h"
#include "app/views/GridMenuCommands.h"
#include "app/views/Navigator.h"
#include "foundation/VXBundle.h"
#include "platform/os/clock.h"
#include "platform/os/text.h"
#include "platform/toolbox/cg/picture_codecs.h"
#include "platform/toolbox/display.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/surface.h"

namespace bp = bw::platform;
namespace cg = bw::platform::cg;
namespace menus = Quarn::Brushwerk::Menus;

namespace doc_buttons_detail {

constexpr int32_t kTracingPaperHelp = 1;
constexpr int32_t kGridHelp = 2;
constexpr int32_t kColourManagementHelp = 3;
constexpr int32_t kImpastoHelp = 4;
constexpr int32_t kFrisketHelp = 5;
constexpr int32_t kNavigatorHelp = 8;
// The drawing-mode chooser's pictures (7, 8, 9) and its cells' frame.
constexpr int32_t kFirstChooserPicture = 7;
constexpr uint32_t kChooserFrame = 0x909090;
// The colour-management menu's items (2 is a separator).
constexpr int16_t kProfileItem = 1;
constexpr int16_t kSettingsItem = 3;
constexpr int16_t kAssignProfileItem = 4;
constexpr int16_t kConvertProfileItem = 5;

cg::ArgbImage read_picture(int32_t id) {
  TVXStringUTF8 path;
  const std::string name = "Pictures/" + std::to_string(id) + ".png";
  if (!FindBundleResourcePath(TVXStringUTF8(name.c_str()), path)) return {};
  std::ifstream in(path.UTF8CString(), std::ios::binary);
  if (!in) return {};
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>()};
  return cg::DecodePngBytes(bytes.data(), bytes.size());
}

uint32_t blend(uint32_t over, uint32_t under) {
  const uint32_t a = over >> 24;
  uint32_t out = 0xFF000000u;
  for (int shift = 0; shift <= 16; shift += 8) {
    const uint32_t s = (over >> shift) & 0xFF, d = (under >> shift) & 0xFF;
    out |= ((s * a + d * (255 - a) + 127) / 255) << shift;
  }
  return out;
}

bool colour_managed(canvas* document) {
  auto managed = doc_window_colour_management_services().is_managed;
  return document != nullptr && managed != nullptr && managed(document);
}

// Colour management switched to the opposite state; false when nothing
// can switch it.
bool switch_colour_management(canvas* document) {
  if (document == nullptr) return false;
  auto set_managed = doc_window_colour_management_services().set_managed;
  if (set_managed == nullptr) {
    log_alert_text("colour management not available");
    return false;
  }
  set_managed(document, !colour_managed(document));
  return true;
}

QDPoint global_menu_point(const BwrkView& view, QDPoint point) {
  int32_t h = point.h - 1, v = point.v + 1;
  if (BwrkWindow* top = view.GetTopWindow(); top != nullptr && top->window() != nullptr)
    bp::LocalToGlobal(top->window(), &h, &v);
  return QDPoint{bp::clamp_to_int16(v), bp::clamp_to_int16(h)};
}

// The menu's chosen item (0: none).
int16_t chosen_item(int32_t choice) {
  return (choice >> 16) != 0 ? int16_t(choice & 0xFFFF) : int16_t(0);
}

// Sets the state only when it changes (or shows no picture yet), so that
// a button refreshed on every redraw reads its picture once.
void choose(BwrkDocButton& button, int32_t state) {
  if (state != button.state || button.pictureHandle == nullptr) button.SetState(state);
}

}  // namespace doc_buttons_detail

namespace dbd = doc_buttons_detail;

// --- The base --------------------------------------------------------------------

BwrkDocButton::BwrkDocButton(const LongRect& bounds, bool tracks_press)
    : BwrkDocControl(bounds), tracks(tracks_press) {}

void BwrkDocButton::Attached() {
  UpdateState();
}

canvas* BwrkDocButton::Document() const {
  BwrkDocWindow* w = FindViewDocWindow(*this);
  return w != nullptr && w->editArea != nullptr ? w->editArea->document : nullptr;
}

void BwrkDocButton::SetStatePicture(int32_t at, int32_t picture_id) {
  if (at < 0) return;
  if (pictureIds.size() < size_t(at) + 1) pictureIds.resize(size_t(at) + 1, 0);
  pictureIds[size_t(at)] = picture_id;
}

void BwrkDocButton::SetState(int32_t new_state) {
  state = new_state;
  pictureHandle.reset();
  const bool known = new_state >= 0 && size_t(new_state) < pictureIds.size();
  LoadStatePicture(known ? pictureIds[size_t(new_state)] : 0);
}

void BwrkDocButton::LoadStatePicture(int32_t picture_id) {
  pictureHandle.reset();
  if (picture_id != 0) {
    cg::ArgbImage image = dbd::read_picture(picture_id);
    if (!image.IsEmpty()) pictureHandle = std::make_unique<cg::ArgbImage>(std::move(image));
  }
  Invalidate();
}

void BwrkDocButton::Draw() {
  BwrkDocWindow* w = FindViewDocWindow(*this);
  if (w == nullptr || w->surface() == nullptr || !visible()) return;
  bp::Surface& surface = *w->surface();
  const QDShortRect r = long_rect_to_qd_rect(bounds_);
  const int32_t width = r.right - r.left, height = r.bottom - r.top;
  if (width <= 0 || height <= 0) return;
  std::vector<uint32_t> pixels(size_t(width) * size_t(height), 0xFF000000u | kDocButtonFace);
  if (pictureHandle != nullptr) {
    const cg::ArgbImage& p = *pictureHandle;
    const int32_t x0 = (width - p.width) / 2, y0 = (height - p.height) / 2;
    for (int32_t y = std::max(0, y0); y < std::min(height, y0 + p.height); ++y)
      for (int32_t x = std::max(0, x0); x < std::min(width, x0 + p.width); ++x) {
        uint32_t& out = pixels[size_t(y) * size_t(width) + size_t(x)];
        out = dbd::blend(p.At(x - x0, y - y0), out);
      }
  }
  surface.Blit(pixels.data(), width * 4, r.left, r.top, width, height);
}

void ButtonActionProc(BwrkDocButton* button, int16_t part) {
  if (button != nullptr && part == kButtonPicturePart) button->MouseDown(nullptr);
}

void DocButtonClick(BwrkDocButton& button, const bp::EventRecord& event) {
  // A press on the picture runs the control's action; the tracking buttons
  // follow the press themselves from there.
  bp::set_last_mouse_location(event.h, event.v);
  ButtonActionProc(&button, kButtonPicturePart);
}

// --- Press and hold ------------------------------------------------------------

BwrkDocButtonWithPopupMenu::BwrkDocButtonWithPopupMenu(const LongRect& bounds)
    : BwrkDocButton(bounds, true) {}

void BwrkDocButtonWithPopupMenu::MouseDown(const DocEventContext* /*context*/) {
  TrackPress();
}

void BwrkDocButtonWithPopupMenu::TrackPress() {
  bp::WindowRef window = GetTopWindow() != nullptr ? GetTopWindow()->window() : nullptr;
  const auto local = [window](int32_t* h, int32_t* v) {
    if (window != nullptr) bp::GlobalToLocal(window, h, v);
  };
  int32_t h = 0, v = 0;
  bp::LastMouseLocation(&h, &v);
  local(&h, &v);
  const LongRect r = bounds_;
  const uint32_t deadline = TickCount() + bp::GetDblTime();
  GeneralPreferences& prefs = general_preferences();
  const uint8_t tips = prefs.u8(gp::kTooltips);
  prefs.set_u8(gp::kTooltips, 0);

  bool held = false;
  bool inside = r.contains(h, v);
  while (inside) {
    const uint32_t now = TickCount();
    if (now >= deadline) {
      held = true;
      break;
    }
    int32_t gh = 0, gv = 0;
    uint16_t modifiers = 0;
    const int16_t answer = bp::TrackMouseLocationWithTimeout(&gh, &gv, &modifiers, deadline - now);
    if (answer == bp::kMouseTrackTimedOut) {
      held = true;
      break;
    }
    h = gh;
    v = gv;
    local(&h, &v);
    inside = r.contains(h, v);
    if (answer == bp::kMouseTrackReleased) break;
  }
  if (inside) ButtonAction(QDPoint{bp::clamp_to_int16(v), bp::clamp_to_int16(h)}, held);
  prefs.set_u8(gp::kTooltips, tips);
}

// --- Tracing paper ---------------------------------------------------------------

BwrkTracingPaperButton::BwrkTracingPaperButton(const LongRect& bounds)
    : BwrkDocButtonWithPopupMenu(bounds) {
  SetStatePicture(0, 27);
  SetState(0);
  SetHelpIndex(dbd::kTracingPaperHelp);
}

void BwrkTracingPaperButton::MouseDown(const DocEventContext* context) {
  BwrkDocButtonWithPopupMenu::MouseDown(context);
  if (!menus::clone_source_usable_now()) return;
  inval_all_document_views();
  if (canvas* current = get_current_picture()) inval_picture_view(current);
}

void BwrkTracingPaperButton::ButtonAction(QDPoint point, bool held) {
  if (held) {
    ShowTracingPaperMenu(point);
  } else {
    toggle_tracing_paper(false);
  }
}

bool BwrkTracingPaperButton::ShowTracingPaperMenu(QDPoint point) {
  bp::MenuRef menu = menus::GetMenu(kTracingPaperMenuId);
  if (menu == nullptr) return false;
  const QDPoint at = dbd::global_menu_point(*this, point);
  const float opacity = tracing_paper_opacity();
  const auto item = int16_t((1.0f - opacity) * 10.0f + 0.5f);
  // Full opacity is item 0: no item is checked then.
  if (item > 0) bp::CheckMenuItem(menu, uint16_t(item), true);
  const int32_t choice = bp::PopUpMenuSelect(menu, at.v, at.h, int16_t(item + 1));
  if (item > 0) bp::CheckMenuItem(menu, uint16_t(item), false);
  bp::DisposeMenu(menu);
  const int16_t chosen = dbd::chosen_item(choice);
  if (chosen == 0) return false;
  const float o = std::clamp(1.0f - float(chosen) / 10.0f, 0.0f, 1.0f);
  set_tracing_paper_opacity(o);
  set_data_source_value(kSourceTracingPaperOpacity, int16_t(9.5f - 10.0f * o), false);
  return true;
}

// --- Grid ------------------------------------------------------------------------

BwrkGridButton::BwrkGridButton(const LongRect& bounds) : BwrkDocButton(bounds, true) {
  SetStatePicture(0, 28);
  SetState(0);
  SetHelpIndex(dbd::kGridHelp);
}

void BwrkGridButton::MouseDown(const DocEventContext* /*context*/) {
  toggle_show_grid();
}

// --- Colour management -------------------------------------------------------------

BwrkColorManagementButton::BwrkColorManagementButton(const LongRect& bounds)
    : BwrkDocButtonWithPopupMenu(bounds) {
  SetStatePicture(0, 29);
  SetStatePicture(1, 173);
  SetState(1);
  SetHelpIndex(dbd::kColourManagementHelp);
}

void BwrkColorManagementButton::UpdateState() {
  dbd::choose(*this, dbd::colour_managed(Document()) ? 0 : 1);
}

void BwrkColorManagementButton::ButtonAction(QDPoint point, bool held) {
  if (held) {
    ShowColorManagementMenu(point);
    return;
  }
  canvas* document = Document();
  if (!dbd::switch_colour_management(document)) return;
  MarkDocumentChanged(document, true);
  refresh_picture_window(document);
  UpdateState();
}

std::wstring BwrkColorManagementButton::ProfileMenuText() const {
  canvas* document = Document();
  auto profile_name = doc_window_colour_management_services().profile_name;
  if (document == nullptr || profile_name == nullptr) return {};
  return profile_name(document);
}

std::wstring BwrkColorManagementButton::GetHelpText() const {
  if (dbd::colour_managed(Document())) return ProfileMenuText();
  return BwrkDocButton::GetHelpText();
}

bool BwrkColorManagementButton::ShowColorManagementMenu(QDPoint point) {
  bp::MenuRef menu = menus::GetMenu(kColourManagementMenuId);
  if (menu == nullptr) return false;
  const QDPoint at = dbd::global_menu_point(*this, point);
  canvas* document = Document();
  // The item's text in the system encoding the menus hold; a name it cannot
  // hold keeps the item's own text.
  const std::string utf8 = bp::WideToUTF8(ProfileMenuText());
  bp::PlatformString unicode;
  std::string name;
  if (!utf8.empty() && bp::UTF8ToUnicode(utf8.data(), utf8.size(), unicode) &&
      bp::UnicodeToSystem(unicode, name) && !name.empty())
    bp::SetMenuItemText(menu, dbd::kProfileItem, name);
  const bool managed = dbd::colour_managed(document);
  bp::CheckMenuItem(menu, dbd::kProfileItem, managed);
  const int32_t choice = bp::PopUpMenuSelect(menu, at.v, at.h, dbd::kProfileItem);
  bp::CheckMenuItem(menu, dbd::kProfileItem, false);
  bp::DisposeMenu(menu);
  switch (dbd::chosen_item(choice)) {
    case dbd::kProfileItem:
      // Switching from the menu refreshes the window but leaves the
      // document unchanged.
      if (dbd::switch_colour_management(document)) {
        refresh_picture_window(document);
        UpdateState();
      }
      return true;
    case dbd::kSettingsItem:
      menus::ExecuteCommandByKey("MenuPreferences|Color_Management");
      return true;
    case dbd::kAssignProfileItem:
      menus::ExecuteCommandByKey("MenuCanvas|CM_AssignProfile");
      return true;
    case dbd::kConvertProfileItem:
      menus::ExecuteCommandByKey("MenuCanvas|CM_ConvertProfile");
      return true;
    default:
      return false;
  }
}

// --- Impasto ---------------------------------------------------------------------

BwrkImpastoButton::BwrkImpastoButton(const LongRect& bounds) : BwrkDocButton(bounds, true) {
  SetStatePicture(0, 32);
  SetStatePicture(1, 31);
  SetState(1);
  SetHelpIndex(dbd::kImpastoHelp);
}

void BwrkImpastoButton::UpdateState() {
  const canvas* d = Document();
  dbd::choose(*this, d != nullptr && d->emap != nullptr && d->impasto_shown != 0 ? 0 : 1);
}

void BwrkImpastoButton::MouseDown(const DocEventContext* /*context*/) {
  toggle_impasto_display();
  UpdateState();
}

// --- Frisket drawing mode --------------------------------------------------------

BwrkFrisketSelectButton::BwrkFrisketSelectButton(const LongRect& bounds)
    : BwrkDocButton(bounds, true) {
  SetStatePicture(0, 20);
  SetStatePicture(1, 21);
  SetStatePicture(2, 22);
  SetState(0);
  SetHelpIndex(dbd::kFrisketHelp);
}

void BwrkFrisketSelectButton::UpdateState() {
  const canvas* d = Document();
  int32_t s = 0;
  if (d != nullptr && draw_limited(d)) s = d->draw_inside != 0 ? 2 : 1;
  dbd::choose(*this, s);
}

int32_t BwrkFrisketSelectButton::GetHelpIndex() const {
  return dbd::kFrisketHelp + std::clamp(state, 0, 2);
}

void BwrkFrisketSelectButton::MouseDown(const DocEventContext* /*context*/) {
  BwrkDocWindow* w = FindViewDocWindow(*this);
  if (w != nullptr && w->editArea != nullptr) show_frisket_mode_chooser(*w->editArea);
  UpdateState();
}

int16_t show_frisket_mode_chooser(BwrkEditArea& area) {
  constexpr int32_t cell = kDrawModeCellWidth;
  constexpr int32_t width = 3 * cell, height = cell;
  bp::WindowRef owner = area.platform_window();
  int32_t left = area.GetBounds()->left, top = area.GetBounds()->top;
  if (owner != nullptr) bp::LocalToGlobal(owner, &left, &top);
  // On the desktop, below the menu bar.
  const bp::RegionRect desk = bp::DesktopBounds();
  left = std::max(desk.left, std::min(left, desk.right - width));
  top = std::max(desk.top + bp::MenuBarHeight(), std::min(top, desk.bottom - height));
  bp::WindowRef window = bp::NewWindow(bp::RegionRect{left, top, left + width, top + height}, "",
                                       false, 0, true, false, 0);
  std::vector<int32_t> pointer_x;
  if (window == nullptr) return choose_frisket_draw_mode(&area, pointer_x);
  bp::Surface surface(width, height);
  window->surface = &surface;
  bp::ShowWindow(window);
  cg::ArgbImage pictures[3];
  for (int i = 0; i < 3; ++i) pictures[i] = dbd::read_picture(dbd::kFirstChooserPicture + i);
  const auto draw = [&](int32_t highlighted) {
    std::vector<uint32_t> pixels(size_t(width) * height, 0xFFFFFFFFu);
    for (int32_t c = 0; c < 3; ++c) {
      const cg::ArgbImage& p = pictures[c];
      const int32_t x0 = c * cell + (cell - p.width) / 2, y0 = (height - p.height) / 2;
      for (int32_t y = 0; y < p.height; ++y)
        for (int32_t x = 0; x < p.width; ++x)
          if (x0 + x >= 0 && x0 + x < width && y0 + y >= 0 && y0 + y < height) {
            uint32_t& out = pixels[size_t(y0 + y) * width + size_t(x0 + x)];
            out = dbd::blend(p.At(x, y), out);
          }
      const uint32_t frame = 0xFF000000u | (c == highlighted ? 0x000000u : dbd::kChooserFrame);
      for (int32_t x = c * cell; x < (c + 1) * cell; ++x) {
        pixels[size_t(x)] = frame;
        pixels[size_t(height - 1) * width + size_t(x)] = frame;
      }
      for (int32_t y = 0; y < height; ++y) {
        pixels[size_t(y) * width + size_t(c * cell)] = frame;
        pixels[size_t(y) * width + size_t((c + 1) * cell - 1)] = frame;
      }
    }
    surface.Blit(pixels.data(), width * 4, 0, 0, width, height);
  };
  canvas* document = area.document;
  draw(document != nullptr ? std::clamp<int32_t>(document->selection_draw_mode, 0, 2) : 0);
  // While the button is down the cell under the pointer is highlighted; the
  // one at the release is the mode.
  bp::MouseTrack track;
  bp::LastMouseLocation(&track.h, &track.v);
  for (;;) {
    const bool more = bp::track_mouse_location(&track);
    pointer_x.push_back(track.h - left);
    draw(frisket_draw_mode_cell(pointer_x.back()));
    if (!more || track.released) break;
  }
  window->surface = nullptr;
  bp::DisposeWindow(window);
  return choose_frisket_draw_mode(&area, pointer_x);
}

// --- Navigator -------------------------------------------------------------------

BwrkNavigatorButton::BwrkNavigatorButton(const LongRect& bounds) : BwrkDocButton(bounds, true) {
  SetStatePicture(0, 199);
  SetState(0);
  SetHelpIndex(dbd::kNavigatorHelp);
}

void BwrkNavigatorButton::MouseDown(const DocEventContext* /*context*/) {
  bw::views::show_navigator();
}

void reset_doc_buttons_for_tests() {
  bw::seams::clear<DocWindowColourManagementServices>();
}
