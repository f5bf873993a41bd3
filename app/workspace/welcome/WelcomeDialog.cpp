#include "app/workspace/welcome/WelcomeDialog.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "app/databinding/FeatureSwitches.h"
#include "app/databinding/XmlNode.h"
#include "app/services/Alerts.h"
#include "app/services/ApplicationDefaults.h"
#include "app/services/GeneralPreferencesRecord.h"
#include "app/services/LanguageSelection.h"
#include "app/services/NameFitting.h"
#include "app/services/ServiceSeams.h"
#include "app/services/StringTables.h"
#include "app/workspace/WorkspaceSeams.h"
#include "app/workspace/platform/SoftwareUpdate.h"
#include "app/workspace/welcome/WelcomeCommands.h"
#include "foundation/TVXStringUTF8.h"
#include "platform/os/paths.h"
#include "platform/os/system.h"
#include "platform/toolbox/appleevents.h"
#include "platform/toolbox/keyboard_events.h"
#include "platform/toolbox/surface.h"
#include "platform/web/reachability.h"

namespace bp = bw::platform;

namespace {

constexpr uint32_t kOwnEventClass = bp::FourCharCode("QZPC");
constexpr uint32_t kWelcomeClosedEvent = bp::FourCharCode("qact");
constexpr uint32_t kOptionKeyModifier = 0x800;
constexpr uint8_t kEscapeKey = 53, kReturnKey = 36, kEnterKey = 76;
// Move and layer together, one step above the floating windows' own level.
constexpr uint32_t kWelcomeGroupAttributes =
    bp::kWindowGroupAttrMoveTogether | bp::kWindowGroupAttrLayerTogether;
constexpr int32_t kWelcomeGroupLevel = 5;
constexpr uint16_t kKeyUpMask = 1u << bp::kKeyUpEvent;

struct WelcomeState {
  CWelcomeDialog* dialog = nullptr;
  PendingWelcomeCommand pending;
  bool created_this_run = false;
  bool reopen_requested = false;
  // The dialog holds one modal lock of the menus; releasing only that one
  // keeps an outer modal dialog's lock in place.
  bool menus_locked = false;
  std::vector<std::string> tips;
};
WelcomeState& state() {
  static WelcomeState s;
  return s;
}

void lock_menus(bool lock) {
  WelcomeState& s = state();
  if (s.menus_locked == lock) return;
  s.menus_locked = lock;
  if (services_menu_services().disable_menus != nullptr)
    services_menu_services().disable_menus(lock);
}

GeneralPreferences& prefs() {
  return general_preferences();
}

std::string string_entry(int16_t table, int16_t index) {
  TVXStringUTF8 text;
  if (!LoadIndexedStringWide(text, table, index)) return {};
  return text.UTF8String();
}

std::string welcome_language_query(const std::string& address) {
  std::string with = address;
  append_language_parameter(&with, false);
  return with.substr(address.size());
}

// An address with the language query; an absent address stays absent
// (a query alone would name the frame's own page).
std::string with_language(const std::string& address) {
  return address.empty() ? address : address + welcome_language_query(address);
}

bool contains(const std::string& text, const char* part) {
  return text.find(part) != std::string::npos;
}

int16_t read_int16(const XmlNode& node, const char* name) {
  return static_cast<int16_t>(std::atoi(node.GetAttribute(name).c_str()));
}

std::string escape_html(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else
      out += c;
  }
  return out;
}

void left_frame_loaded(const char* address) {
  if (CWelcomeDialog* d = welcome_dialog()) d->FrameLoaded(true, address != nullptr ? address : "");
}
void right_frame_loaded(const char* address) {
  if (CWelcomeDialog* d = welcome_dialog())
    d->FrameLoaded(false, address != nullptr ? address : "");
}

void online_timer_fired(void* data) {
  auto* callback = static_cast<CIFrameCallback*>(data);
  callback->timer = 0;
  if (callback->dialog != nullptr) callback->dialog->OnOnlineTimeout();
}

void reachability_reported(bool reachable, void*) {
  if (CWelcomeDialog* d = welcome_dialog()) d->OnReachability(reachable);
}

bp::OSStatus welcome_app_event(bp::EventHandlerCallRef, bp::EventRef event, void*) {
  CWelcomeDialog* d = welcome_dialog();
  if (d == nullptr) return bp::kEventNotHandledErr;
  const uint32_t event_class = bp::GetEventClass(event), kind = bp::GetEventKind(event);
  if (event_class == bp::kEventClassApplication && kind == bp::kEventAppActivated) {
    d->ShowWelcomeWindows();
  } else if (event_class == bp::kEventClassApplication && kind == bp::kEventAppDeactivated) {
    d->HideWelcomeWindows();
  } else if (event_class == bp::kEventClassKeyboard && kind == bp::kEventRawKeyUp) {
    uint32_t code = 0;
    bp::GetEventParameter(event, bp::kEventParamKeyCode, bp::typeUInt32, &code);
    if (code == kEscapeKey) {
      CloseWelcomeDialog();
    } else if (code == kReturnKey || code == kEnterKey) {
      PendingWelcomeCommand command;
      std::snprintf(command.url, sizeof command.url, "%s", "brushwerk://new/");
      command.kind = PendingWelcomeCommand::kRunOnly;
      command.handler = &NewFromWelcome;
      PostWelcomeCommand(command);
      CloseWelcomeDialog();
    }
  }
  // The events go on to their usual targets.
  return bp::kEventNotHandledErr;
}

bp::OSStatus welcome_frame_event(bp::EventHandlerCallRef, bp::EventRef, void* user) {
  bp::SelectWindow(static_cast<bp::WindowRef>(user));
  return bp::kEventNotHandledErr;
}

// A frame's page variable holding an address; nothing without the frame
// or the address, "http://" before an address that came without a channel.
void publish_frame_variable(CWebControl* frame, const char* name, const std::string& address,
                            bool plain) {
  if (frame == nullptr || address.empty()) return;
  frame->SetVariable(name, plain ? "http://" + address : address);
}

void publish_glory_index(CWebControl* frame) {
  frame->SetVariable("global_glory_index", prefs().u8(gp::kFirstGlory) != 0 ? "-1" : "0");
  frame->CallFunction("loadImage");
  if (bp::WindowRef w = frame->GetWindow()) bp::SelectWindow(w);
  prefs().set_u8(gp::kFirstGlory, 0);
}

void fill_templates(CWebControl* frame) {
  frame->AddOption("templates", string_entry(9880, 11));
  std::vector<std::string> names;
  if (workspace_shell_services().welcome_template_names != nullptr)
    workspace_shell_services().welcome_template_names(&names);
  const int32_t longest =
      Quarn::Brushwerk::get_application_default_int("Maximum-Template-Name-Length", 25);
  for (const std::string& name : names) {
    TVXStringUTF8 text;
    text.AssignUTF8(name.c_str());
    frame->AddOption("templates", TruncateTextMiddle(text, longest).UTF8String());
  }
}

void fill_recent_documents(CWebControl* frame) {
  frame->AddOption("mru", string_entry(9880, 10));
  std::vector<std::wstring> names;
  if (workspace_shell_services().welcome_recent_document_names != nullptr)
    workspace_shell_services().welcome_recent_document_names(&names);
  const int32_t pixels =
      Quarn::Brushwerk::get_application_default_int("Maximum-MRU-Pixel-Length", 180);
  const int32_t characters =
      Quarn::Brushwerk::get_application_default_int("Maximum-MRU-Name-Length", 25);
  for (size_t i = 0; i < names.size(); ++i) {
    const uint32_t limit =
        MaxCharsForPixelWidth(names[i], pixels, uint32_t(std::max(characters, 0)));
    TVXStringUTF8 text(names[i]);
    const std::string shortened = TruncateTextMiddle(text, int32_t(limit)).UTF8String();
    frame->AddOption("mru", shortened);
    if (i < 5) frame->SetInnerHTML("MRU" + std::to_string(i + 1), escape_html(shortened));
  }
}

}  // namespace

// ---- CIFrameCallback ----------------------------------------------------------

CIFrameCallback::~CIFrameCallback() {
  Stop();
}

void CIFrameCallback::Reset(int32_t expected_loads) {
  Stop();
  count = 0;
  expected = expected_loads;
}

void CIFrameCallback::Arm(double seconds) {
  Stop();
  timer = bp::InstallEventLoopTimer(seconds, &online_timer_fired, this);
}

void CIFrameCallback::Stop() {
  bp::RemoveEventLoopTimer(timer);
  timer = 0;
}

// ---- CWelcomeDialog -----------------------------------------------------------

CWelcomeDialog::CWelcomeDialog()
    : mac_frame_count(
          Quarn::Brushwerk::get_application_default_int("WelcomeBook-Mac-Frame-Count", 1)),
      win_frame_count(
          Quarn::Brushwerk::get_application_default_int("WelcomeBook-Win-Frame-Count", 1)),
      online_timeout(
          Quarn::Brushwerk::get_application_default_int("WelcomeBook-Online-Timeout-Seconds", 5)) {
  lock_menus(true);
  state().created_this_run = true;
  frame_callback = std::make_unique<CIFrameCallback>(this);
  state().pending.kind = PendingWelcomeCommand::kNone;
}

CWelcomeDialog::~CWelcomeDialog() {
  RemoveHandlers();
  delete right_frame;
  delete left_frame;
  frame_callback.reset();
  if (frames_group_ != nullptr) bp::ReleaseWindowGroup(frames_group_);
  if (dialog_group_ != nullptr) bp::ReleaseWindowGroup(dialog_group_);
  // The base disposes of the dialog's window.
}

std::string CWelcomeDialog::ResourcesFolder() const {
  std::string folder = bp::ResourcesDir();
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

std::string CWelcomeDialog::PageFolder() const {
  switch (page) {
    case kWelcomePage:
      return "WelcomeBook";
    case kAboutPage:
      return "About";
    default:
      return "";
  }
}

bool CWelcomeDialog::GetResourceFolder(std::string* path) {
  *path = ResourcesFolder();
  return true;
}

std::string CWelcomeDialog::GetResourceName(int kind) {
  switch (kind) {
    case kLayoutResource:
      return "layout.xml";
    case kBackgroundResource:
      return "Welcome.png";
    case kArtworkFolderResource:
      return PageFolder();
    default:
      show_message_text("Unknown file type.");
      return "";
  }
}

void CWelcomeDialog::DrawTexts(cairo_t*, const BrandedText*, int) {}

bool CWelcomeDialog::ApplyLayout(XmlNode& document, BrandedText* into) {
  CBrandedWindow::ApplyLayout(document, into);
  for (int i = 0;; ++i) {
    XmlNode* web = document.FindNthChild("web", i);
    if (web == nullptr) break;
    if (web->GetAttribute("platform") != "mac") continue;
    QDRect& r = web->GetAttribute("position") == "left" ? left_rect : right_rect;
    r.left = read_int16(*web, "x");
    r.top = read_int16(*web, "y");
    r.right = int16_t(r.left + read_int16(*web, "width"));
    r.bottom = int16_t(r.top + read_int16(*web, "height"));
  }
  if (XmlNode* keys = document.FindChild("shortcut-keys")) {
    for (int i = 0;; ++i) {
      XmlNode* key = keys->FindNthChild("key", i);
      if (key == nullptr) break;
      const std::string& value = key->GetAttribute("value");
      if (value == "enter") enter_action = key->GetAttribute("action");
      if (value == "escape") escape_action = key->GetAttribute("action");
    }
  }
  return true;
}

void CWelcomeDialog::PrepareWelcome() {
  LoadLayout(lines);
  LoadBackground();
  const int32_t n = CountArtistPages();
  const int16_t artists = prefs().i16(gp::kArtistsPage);
  prefs().set_i16(gp::kArtistsPage, artists < n ? int16_t(artists + 1) : int16_t(1));
}

bool CWelcomeDialog::Present(bool show) {
  // The window: the page folder's background picture; none without it.
  if (!CreateBrandedWindow(false)) return false;

  if (right_rect.left < right_rect.right && right_rect.top < right_rect.bottom)
    right_frame = new CWebControl(window, right_rect);
  if (left_rect.left < left_rect.right && left_rect.top < left_rect.bottom)
    left_frame = new CWebControl(window, left_rect);
  RegisterWelcomeCommands();

  const std::string resources = ResourcesFolder();
  std::string left_page, right_page;
  switch (page) {
    case kAboutPage:
      left_page = resources + "About/AboutLeft.html";
      right_page = resources + "About/AboutRight.html";
      break;
    case kContentPage:
      left_page = resources + "ContentLeft.html";
      right_page = resources + "ContentRight.html";
      break;
    default: {
      left_page = resources + "WelcomeBook/WelcomeLeft.html";
      std::error_code ec;
      right_page = std::filesystem::exists(resources + "WelcomeBook/Redirect.html", ec)
                       ? resources + "WelcomeBook/Redirect.html"
                       : resources + "WelcomeBook/WelcomeRight.html";
    }
  }
  const struct {
    CWebControl* frame;
    const std::string& path;
    CWebControl::FrameLoadProc loaded;
  } sides[] = {{left_frame, left_page, &left_frame_loaded},
               {right_frame, right_page, &right_frame_loaded}};
  for (const auto& side : sides) {
    if (side.frame == nullptr) continue;
    side.frame->EnsureWindow();
    side.frame->SetFrameLoadNotification(side.loaded);
    side.frame->LoadPageFile(side.path, welcome_language_query(side.path));
    // A command run by the page while it loaded may have closed the dialog.
    if (welcome_dialog() != this) return false;
  }

  InstallHandlers();
  bp::FlushEvents(kKeyUpMask);
  if (bp::CreateWindowGroup(kWelcomeGroupAttributes, &dialog_group_) == bp::kNoErr) {
    bp::SetWindowGroupParent(dialog_group_, bp::GetWindowGroupOfClass(bp::kFloatingWindowClass));
    bp::SetWindowGroup(window, dialog_group_);
    bp::SetWindowGroupLevel(dialog_group_, kWelcomeGroupLevel);
  }
  if ((left_frame != nullptr || right_frame != nullptr) &&
      bp::CreateWindowGroup(kWelcomeGroupAttributes, &frames_group_) == bp::kNoErr) {
    bp::SetWindowGroupParent(frames_group_, bp::GetWindowGroupOfClass(bp::kFloatingWindowClass));
    for (CWebControl* frame : {left_frame, right_frame})
      if (frame != nullptr && frame->GetWindow() != nullptr)
        bp::SetWindowGroup(frame->GetWindow(), frames_group_);
    bp::SetWindowGroupLevel(frames_group_, kWelcomeGroupLevel);
  }
  if (show) {
    shown = true;
    ShowWelcomeWindows();
  }
  return show;
}

void CWelcomeDialog::InstallHandlers() {
  const bp::EventTypeSpec app_types[] = {{bp::kEventClassApplication, bp::kEventAppActivated},
                                         {bp::kEventClassApplication, bp::kEventAppDeactivated},
                                         {bp::kEventClassKeyboard, bp::kEventRawKeyUp}};
  bp::InstallEventHandler(bp::GetApplicationEventTarget(),
                          bp::NewEventHandlerUPP(&welcome_app_event), 3, app_types, this,
                          &app_handler_);
  const bp::EventTypeSpec frame_types[] = {{bp::kEventClassMouse, bp::kEventMouseEntered},
                                           {bp::kEventClassMouse, bp::kEventMouseDown},
                                           {bp::kEventClassMouse, bp::kEventMouseMoved}};
  CWebControl* frames[2] = {right_frame, left_frame};
  for (size_t i = 0; i < 2; ++i) {
    if (frames[i] == nullptr || frames[i]->GetWindow() == nullptr) continue;
    bp::InstallEventHandler(bp::GetWindowEventTarget(frames[i]->GetWindow()),
                            bp::NewEventHandlerUPP(&welcome_frame_event), 3, frame_types,
                            frames[i]->GetWindow(), &frame_handlers_[i]);
  }
}

void CWelcomeDialog::RemoveHandlers() {
  if (app_handler_ != 0) bp::RemoveEventHandler(app_handler_);
  app_handler_ = 0;
  // A frame's handler goes with the frame's window.
  frame_handlers_[0] = frame_handlers_[1] = 0;
}

void CWelcomeDialog::ShowWelcomeWindows() {
  if (window == nullptr) return;
  bp::ShowWindow(window);
  Redraw(255);
  bp::InvalWindowRegion(window, bp::Region(window->bounds));
  for (CWebControl* frame : {left_frame, right_frame})
    if (frame != nullptr) frame->Show(true);
  bp::ActivateWindow(window, true);
  for (CWebControl* frame : {left_frame, right_frame})
    if (frame != nullptr && frame->GetWindow() != nullptr)
      bp::ActivateWindow(frame->GetWindow(), true);
}

void CWelcomeDialog::HideWelcomeWindows() {
  if (window != nullptr) bp::HideWindow(window);
  for (CWebControl* frame : {left_frame, right_frame})
    if (frame != nullptr) frame->Show(false);
}

void CWelcomeDialog::FrameLoaded(bool left, const std::string& address) {
  CWebControl* frame = left ? left_frame : right_frame;
  if (frame == nullptr) return;
  if (left && contains(address, "WelcomeLeft.html")) {
    publish_glory_index(frame);
    fill_templates(frame);
    fill_recent_documents(frame);
  } else if (left && contains(address, "AboutLeft.html")) {
    frame->SetVariable("global_version", "1.0.0.127");
    frame->CallFunction("reloadCopyright");
  } else if (left && contains(address, "WebLeft.html")) {
    PublishLeftFrame();
  } else if (!left && contains(address, "WelcomeRight.html")) {
    publish_glory_index(frame);
    fill_templates(frame);
    fill_recent_documents(frame);
    PublishRightFrame();
    if (prefs().u8(gp::kShowWelcomeAtStart) != 0) frame->SetChecked("showCheck", true);
    if (bp::GetUserDefaultBool(kAutomaticUpdateChecksKey)) frame->SetChecked("CheckUpdates", true);
  } else if (!left && contains(address, "WebRight.html")) {
    PublishRightFrame();
  } else if (address.rfind("http://", 0) == 0 || address.rfind("https://", 0) == 0 ||
             address.rfind("ftp://", 0) == 0) {
    CountOnlineFrameLoad();
  }
  // A page function may have closed the dialog (a command it ran).
  if (welcome_dialog() != this) return;
  char artists[16];
  std::snprintf(artists, sizeof artists, "%02d", int(prefs().i16(gp::kArtistsPage)));
  frame->SetVariable("global_artists_page", artists);
}

void CWelcomeDialog::CountOnlineFrameLoad() {
  if (!frame_callback) return;
  const int32_t before = frame_callback->count++;
  if (before != frame_callback->expected - 1) return;
  if (left_frame != nullptr) left_frame->CallFunction("setFrame");
  if (right_frame != nullptr) right_frame->CallFunction("setFrame");
}

void CWelcomeDialog::PublishLeftFrame() {
  if (online)
    publish_frame_variable(left_frame, "global_left_frame", left_online, left_plain);
  else
    publish_frame_variable(left_frame, "global_left_frame", left_offline, false);
  if (left_frame != nullptr) left_frame->CallFunction("setLeftFrame");
}

void CWelcomeDialog::PublishRightFrame() {
  const std::string& address = online ? right_online : right_offline;
  if (address.empty()) return;
  publish_frame_variable(right_frame, "global_right_frame", address, online && right_plain);
  if (right_frame != nullptr) right_frame->CallFunction("setRightFrame");
}

void CWelcomeDialog::GoOffline() {
  online = false;
  PublishRightFrame();
  PublishLeftFrame();
  if (frame_callback) frame_callback->Reset(mac_frame_count);
}

void CWelcomeDialog::OnReachability(bool reachable) {
  if (!frame_callback) return;
  if (reachable) {
    frame_callback->Stop();
    return;
  }
  frame_callback->Reset(0);
  frame_callback->Arm(0.0);
}

void CWelcomeDialog::OnOnlineTimeout() {
  if (frame_callback) frame_callback->Stop();
  GoOffline();
}

// ---- The dialog's lifecycle -------------------------------------------------------

CWelcomeDialog* welcome_dialog() {
  return state().dialog;
}

void ShowWelcomeDialog(int16_t page, bool show) {
  if (IsFeatureEnabled("Chromeless-Mode") || state().dialog != nullptr) return;
  auto* dialog = new CWelcomeDialog;
  state().dialog = dialog;
  dialog->page = page;
  dialog->PrepareWelcome();
  if (!dialog->Present(show) && state().dialog == dialog) CloseWelcomeDialog();
}

bool CloseWelcomeDialog() {
  if ((bp::GetCurrentKeyModifiers() & kOptionKeyModifier) != 0)
    prefs().set_u8(gp::kShowWelcomeAtStart, 0);
  lock_menus(false);
  CWelcomeDialog* dialog = state().dialog;
  if (dialog == nullptr) return false;
  state().dialog = nullptr;
  delete dialog;
  bp::AppleEvent event;
  event.event_class = kOwnEventClass;
  event.event_id = kWelcomeClosedEvent;
  bp::AESend(bp::CurrentProcessSerialNumber(), event);
  return true;
}

void RunPendingWelcomeCommand() {
  PendingWelcomeCommand& pending = state().pending;
  if (pending.kind != PendingWelcomeCommand::kNone) {
    // The record is taken first: what the handler runs may post another.
    PendingWelcomeCommand command = pending;
    pending = PendingWelcomeCommand{};
    if (command.handler != nullptr) command.handler(&command);
    if (command.kind == PendingWelcomeCommand::kRunAndShowAgain) {
      ShowWelcomeDialog(command.page, true);
      return;
    }
  }
  if (state().dialog == nullptr) lock_menus(false);
}

void PostWelcomeCommand(const PendingWelcomeCommand& command) {
  state().pending = command;
  state().pending.url[sizeof state().pending.url - 1] = 0;
}

const PendingWelcomeCommand& pending_welcome_command() {
  return state().pending;
}

void CloseWelcomeForUpdate(UpdateCheckBridge*) {
  if (state().dialog != nullptr && state().dialog->shown) {
    CloseWelcomeDialog();
    state().reopen_requested = true;
  } else {
    state().reopen_requested = false;
  }
}

void ReopenWelcomeAfterUpdate(UpdateCheckBridge*) {
  if (state().reopen_requested) ShowWelcomeDialog(CWelcomeDialog::kWelcomePage, true);
  state().reopen_requested = false;
}

void PreloadWelcomeDialog() {
  if (state().created_this_run) return;
  ShowWelcomeDialog(CWelcomeDialog::kWelcomePage, false);
  CloseWelcomeDialog();
}

int32_t CollectOfflineTips() {
  std::vector<std::string>& tips = state().tips;
  tips.clear();
  std::error_code ec;
  for (const auto& entry :
       std::filesystem::directory_iterator(bp::ResourcesDir() + "/offlineTips", ec)) {
    std::string extension = entry.path().extension().string();
    for (char& c : extension) c = char(std::toupper(static_cast<unsigned char>(c)));
    if (extension == ".HTML" && entry.is_regular_file(ec))
      tips.push_back(entry.path().filename().string());
  }
  // The folder's listing order is the file system's: sorted, so that the
  // tips follow each other the same way on every machine.
  std::sort(tips.begin(), tips.end());
  return int32_t(tips.size());
}

void AdvanceOfflineTip() {
  const int32_t n = CollectOfflineTips();
  const int16_t tip = prefs().i16(gp::kOfflineTip);
  prefs().set_i16(gp::kOfflineTip, tip > 0 && tip < n ? int16_t(tip + 1) : int16_t(1));
}

std::string GetOfflineTipName() {
  const int16_t tip = prefs().i16(gp::kOfflineTip);
  const std::vector<std::string>& tips = state().tips;
  return tip >= 1 && size_t(tip) <= tips.size() ? tips[size_t(tip) - 1] : std::string();
}

int32_t CountArtistPages() {
  const std::string folder = string_entry(9880, 8);
  if (folder.empty()) return 0;
  int32_t n = 0;
  std::error_code ec;
  for (const auto& entry :
       std::filesystem::directory_iterator(bp::ResourcesDir() + "/" + folder, ec))
    if (entry.is_directory(ec)) ++n;
  return n;
}

std::string ExtractProbeHost(const std::string& address, bool plain) {
  size_t start = 0;
  if (!plain) {
    const size_t scheme = address.find("://");
    start = scheme == std::string::npos ? address.size() : scheme + 3;
  }
  const size_t slash = address.find('/', start);
  return address.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
}

bool StartOnlineCheck(CWelcomeDialog* dialog, const char* left_online, const char* left_offline,
                      bool left_plain, const char* right_online, const char* right_offline,
                      bool right_plain) {
  const bool left_given = left_online != nullptr && *left_online != 0;
  const std::string probe =
      left_given ? left_online : (right_online != nullptr ? right_online : "");
  const bool probe_plain = left_given ? left_plain : right_plain;
  const std::string host = ExtractProbeHost(probe, probe_plain);
  bool started = false;
  bool watching = false;
  if (!host.empty()) {
    watching =
        bw::platform::web::WatchHostReachability(host, &reachability_reported, &started, nullptr);
    if (dialog->frame_callback) {
      dialog->frame_callback->Reset(dialog->mac_frame_count);
      dialog->frame_callback->Arm(dialog->online_timeout);
    }
  }
  const std::string left_off = left_offline != nullptr ? left_offline : "";
  dialog->left_offline =
      with_language(left_off.empty() ? left_off : left_off + GetOfflineTipName());
  dialog->left_online = with_language(left_off);
  dialog->left_plain = false;
  if (left_given) {
    dialog->left_online = with_language(left_online);
    dialog->left_plain = left_plain;
  }
  dialog->right_offline = dialog->right_online =
      with_language(right_offline != nullptr ? right_offline : "");
  dialog->right_plain = false;
  if (right_online != nullptr && *right_online != 0) {
    dialog->right_online = with_language(right_online);
    dialog->right_plain = right_plain;
  }
  return watching;
}

bool show_welcome_dialog_at_start() {
  AdvanceOfflineTip();
  const auto count = workspace_shell_services().welcome_open_document_count;
  if (prefs().u8(gp::kShowWelcomeAtStart) != 0 && (count == nullptr || count() == 0))
    ShowWelcomeDialog(CWelcomeDialog::kWelcomePage, true);
  return true;
}

const bw::startup::Phase kWelcomeDialogPhase{"welcome dialog", 0, &show_welcome_dialog_at_start};

void reset_welcome_dialog_for_tests() {
  WelcomeState& s = state();
  if (s.dialog != nullptr) {
    CWelcomeDialog* dialog = s.dialog;
    s.dialog = nullptr;
    delete dialog;
  }
  s = WelcomeState{};
}
