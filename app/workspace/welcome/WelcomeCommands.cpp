#include "app/workspace/welcome/WelcomeCommands.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "app/databinding/DataSource.h"
#include "app/databinding/DataSourceRegistry.h"
#include "app/databinding/SharedNames.h"
#include "app/services/GeneralPreferencesRecord.h"
#include "app/services/LanguageSelection.h"
#include "app/services/StringTables.h"
#include "app/tools/ToolChoice.h"
#include "app/workspace/ContentsManager.h"
#include "app/workspace/WorkspaceSeams.h"
#include "app/workspace/platform/SoftwareUpdate.h"
#include "app/workspace/welcome/ChannelTags.h"
#include "app/workspace/welcome/WebControl.h"
#include "app/workspace/welcome/WelcomeDialog.h"
#include "foundation/TVXStringUTF8.h"
#include "platform/os/system.h"

namespace {

constexpr const char* kNew = "brushwerk://new/";
constexpr const char* kWorkspace = "brushwerk://workspace/";
constexpr const char* kCheck = "brushwerk://check/";
constexpr const char* kUpdate = "brushwerk://update/";
constexpr int16_t kHelpTable = 601;

const WorkspaceShellServices& shell() {
  return workspace_shell_services();
}

// The text after a prefix, when the address is longer than it.
const char* argument_after(const PendingWelcomeCommand* c, const char* prefix) {
  const size_t n = std::strlen(prefix);
  return std::strlen(c->url) > n ? c->url + n : nullptr;
}

// The argument of an open or workspace command: at least two characters.
const char* long_argument(const PendingWelcomeCommand* c, const char* prefix) {
  const char* a = argument_after(c, prefix);
  return a != nullptr && std::strlen(a) >= 2 ? a : nullptr;
}

void open_from_welcome(const PendingWelcomeCommand* c, const char* prefix) {
  const char* argument = long_argument(c, prefix);
  if (argument == nullptr) {
    if (shell().welcome_file_open != nullptr) shell().welcome_file_open();
    return;
  }
  std::string path;
  if (!PercentDecode(argument, &path) || path.size() + 1 > 1024) return;
  if (shell().welcome_open_document != nullptr) shell().welcome_open_document(path.c_str(), L"");
}

void open_command(PendingWelcomeCommand* c) {
  open_from_welcome(c, "brushwerk://open/");
  Quarn::Brushwerk::Tools::choose_tool(1);
}

void open_pp_command(PendingWelcomeCommand* c) {
  open_from_welcome(c, "brushwerk://open_pp/");
  Quarn::Brushwerk::Tools::choose_tool(2);
}

void template_command(PendingWelcomeCommand* c) {
  const char* argument = argument_after(c, "brushwerk://template/");
  const int32_t n = argument != nullptr ? std::atoi(argument) : 0;
  std::vector<std::string> names;
  if (shell().welcome_template_names != nullptr) shell().welcome_template_names(&names);
  if (n >= 1 && size_t(n) <= names.size() && shell().welcome_open_template != nullptr)
    shell().welcome_open_template(n);
}

void colour_command(PendingWelcomeCommand*) {
  if (shell().welcome_show_colour_settings != nullptr) shell().welcome_show_colour_settings();
}

void tracking_command(PendingWelcomeCommand*) {
  if (shell().welcome_show_preferences != nullptr) shell().welcome_show_preferences(2);
}

void help_entry(int16_t index) {
  if (shell().welcome_open_help_entry != nullptr)
    shell().welcome_open_help_entry(kHelpTable, index);
}
void colour_tutor_command(PendingWelcomeCommand*) {
  help_entry(4);
}
void whats_new_command(PendingWelcomeCommand*) {
  help_entry(5);
}
void quickstart_command(PendingWelcomeCommand*) {
  help_entry(12);
}

void guidebook_command(PendingWelcomeCommand*) {
  const std::wstring name = GetStringTables().Lookup(L"601", L"12");
  if (shell().welcome_open_help_file != nullptr) shell().welcome_open_help_file(name.c_str());
}

void videos_command(PendingWelcomeCommand*) {
  TVXStringUTF8 folder;
  std::error_code ec;
  const bool intro = GetContentsManager().GetContentsFolder(1).GetUserFolderPath(folder) &&
                     std::filesystem::is_regular_file(
                         std::filesystem::path(folder.UTF8String()) / "Videos" / "Intro.flv", ec);
  const std::wstring page =
      std::wstring(L"HTML/Videos/") + (intro ? L"VideosLeft.html" : L"VideosRight.html");
  if (shell().welcome_open_help_file != nullptr) shell().welcome_open_help_file(page.c_str());
}

// This build has no developer tools: the character is read and nothing
// more happens.
void devtools_command(PendingWelcomeCommand* c) {
  (void)argument_after(c, "brushwerk://devtools/");
}

void mru_command(PendingWelcomeCommand* c) {
  if (const char* argument = argument_after(c, "brushwerk://mru/")) {
    const int32_t n = std::atoi(argument);
    std::vector<std::wstring> names;
    if (shell().welcome_recent_document_names != nullptr)
      shell().welcome_recent_document_names(&names);
    if (n >= 1 && size_t(n) <= names.size() && shell().welcome_open_recent_document != nullptr)
      shell().welcome_open_recent_document(n);
  }
  Quarn::Brushwerk::Tools::choose_tool(1);
}

void workspace_command(PendingWelcomeCommand* c) {
  const char* argument = long_argument(c, kWorkspace);
  if (argument == nullptr) return;
  // The tab mode: painting, or painting from a photograph.
  constexpr int16_t kPaintingMode = 0, kPhotoPaintingMode = 1;
  const int16_t mode =
      std::strncmp(argument, "PhotoPainting", 13) == 0 ? kPhotoPaintingMode : kPaintingMode;
  namespace db = Quarn::Brushwerk::DataBinding;
  if (auto* tab_mode = dynamic_cast<db::TypedDataSource<int16_t>*>(
          db::FindOrCreateDataSource(db::GetDataSourceCollection(), db::kSourceTabModeSource)))
    tab_mode->SetValue(mode);
  if (mode == kPaintingMode) {
    NewFromWelcome(c);
    return;
  }
  const std::wstring title = GetStringTables().Lookup(L"General", L"Select Source Image");
  if (shell().welcome_open_document != nullptr &&
      shell().welcome_open_document("", title.c_str()) && shell().welcome_photo_painting != nullptr)
    shell().welcome_photo_painting();
}

void exit_command(PendingWelcomeCommand*) {
  CloseWelcomeDialog();
  const int32_t open =
      shell().welcome_open_document_count != nullptr ? shell().welcome_open_document_count() : 0;
  if (open == 0 && shell().welcome_quit != nullptr) shell().welcome_quit();
}

struct WelcomeCommand {
  const char* prefix;
  int8_t kind;
  void (*action)(PendingWelcomeCommand*);
};
constexpr int8_t kRun = PendingWelcomeCommand::kRunOnly;
constexpr int8_t kRunAndShow = PendingWelcomeCommand::kRunAndShowAgain;
// The commands HandleWelcomeUrl stores, in the order they are matched.
const WelcomeCommand kWelcomeCommands[] = {
    {kNew, kRun, &NewFromWelcome},
    {"brushwerk://open/", kRun, &open_command},
    {"brushwerk://open_pp/", kRun, &open_pp_command},
    {"brushwerk://template/", kRun, &template_command},
    {"brushwerk://color/", kRunAndShow, &colour_command},
    {"brushwerk://tracking/", kRunAndShow, &tracking_command},
    {"brushwerk://color_tutor/", kRunAndShow, &colour_tutor_command},
    {"brushwerk://whatsnew/", kRunAndShow, &whats_new_command},
    {"brushwerk://quickstart/", kRunAndShow, &quickstart_command},
    {"brushwerk://guidebook", kRunAndShow, &guidebook_command},
    {"brushwerk://videos", kRunAndShow, &videos_command},
    {"brushwerk://devtools/", kRun, &devtools_command},
    {"brushwerk://mru/", kRun, &mru_command},
    {kWorkspace, kRun, &workspace_command},
    {"brushwerk://exit/", kRun, &exit_command},
};

bool begins_with(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The flag commands: true exactly when the text after the prefix begins
// with "true"; nothing unless it is at least two characters long.
bool read_flag_argument(const char* url, const char* prefix, bool* value) {
  const size_t n = std::strlen(prefix);
  if (std::strlen(url) < n + 2) return false;
  *value = std::strncmp(url + n, "true", 4) == 0;
  return true;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The language query the page files get, as text to resolve against them.
std::string frame_language_query(const std::string& address) {
  std::string with = address;
  append_language_parameter(&with, false);
  return with.substr(address.size());
}

void load_frame_page(CWebControl* frame, const std::string& value) {
  if (frame == nullptr) return;
  CWelcomeDialog* dialog = welcome_dialog();
  frame->LoadPageFile(dialog->ResourcesFolder() + value, frame_language_query(value));
}

// An online value naming the channel: the channel's address, not plain.
std::string online_value(const std::string& value, CChannelTag&& tag, bool* plain) {
  *plain = true;
  if (value.empty() || value.find("channeltag") == std::string::npos) return value;
  *plain = false;
  TVXStringUTF8 address;
  return tag.Resolve(address) ? address.UTF8String() : std::string();
}

const char* or_null(const std::string& s) {
  return s.empty() ? nullptr : s.c_str();
}

}  // namespace

void NewFromWelcome(PendingWelcomeCommand*) {
  if (shell().welcome_file_new != nullptr) shell().welcome_file_new();
  Quarn::Brushwerk::Tools::choose_tool(1);
}

bool PercentDecode(const std::string& text, std::string* out) {
  out->clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out->push_back(text[i]);
      continue;
    }
    const int hi = i + 1 < text.size() ? hex_digit(text[i + 1]) : -1;
    const int lo = i + 2 < text.size() ? hex_digit(text[i + 2]) : -1;
    if (hi < 0 || lo < 0) {
      out->clear();
      return false;
    }
    out->push_back(static_cast<char>(hi * 16 + lo));
    i += 2;
  }
  return true;
}

std::string FrameUrlPart(const std::string& address, const char* key) {
  const std::string marker = std::string("brushwerk://") + key + "/";
  const size_t at = address.find(marker);
  if (at == std::string::npos) return {};
  const size_t start = at + marker.size();
  const size_t end = address.find(';', start);
  return address.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

int HandleWelcomeUrl(char* url) {
  if (welcome_dialog() == nullptr || url == nullptr) return 0;
  for (const WelcomeCommand& c : kWelcomeCommands) {
    if (!begins_with(url, c.prefix)) continue;
    PendingWelcomeCommand pending;
    std::strncpy(pending.url, url, sizeof pending.url - 1);
    pending.kind = c.kind;
    pending.page = 0;
    pending.handler = c.action;
    PostWelcomeCommand(pending);
    CloseWelcomeDialog();
    return 1;
  }
  return 0;
}

int HandleWelcomeFrameUrl(char* url) {
  const std::string address = url != nullptr ? url : "";
  const std::string right = FrameUrlPart(address, "right");
  const std::string left = FrameUrlPart(address, "left");
  std::string left_online = FrameUrlPart(address, "leftonline");
  const std::string left_offline = FrameUrlPart(address, "leftoffline");
  std::string right_online = FrameUrlPart(address, "rightonline");
  const std::string right_offline = FrameUrlPart(address, "rightoffline");
  CWelcomeDialog* dialog = welcome_dialog();
  if (!left_online.empty() || !left_offline.empty() || !right_online.empty() ||
      !right_offline.empty()) {
    bool left_plain = true, right_plain = true;
    left_online = online_value(left_online, CLeftChannelTag(), &left_plain);
    right_online = online_value(right_online, CRightChannelTag(), &right_plain);
    if (dialog != nullptr)
      dialog->online =
          StartOnlineCheck(dialog, or_null(left_online), or_null(left_offline), left_plain,
                           or_null(right_online), or_null(right_offline), right_plain);
  }
  if (dialog != nullptr && !right.empty()) load_frame_page(dialog->right_frame, right);
  dialog = welcome_dialog();
  if (dialog != nullptr && !left.empty()) load_frame_page(dialog->left_frame, left);
  return 1;
}

int CloseWelcomeCommand(char*) {
  CloseWelcomeDialog();
  return 1;
}

int SetShowAtStartup(char* url) {
  bool on = false;
  if (url != nullptr && read_flag_argument(url, kCheck, &on))
    general_preferences().set_u8(gp::kShowWelcomeAtStart, on ? 1 : 0);
  return 1;
}

int SetAutomaticUpdateChecks(char* url) {
  bool on = false;
  if (url != nullptr && read_flag_argument(url, kUpdate, &on))
    bw::platform::SetUserDefaultBool(kAutomaticUpdateChecksKey, on);
  return 1;
}

void RegisterWelcomeCommands() {
  static const UrlCommandEntry kEntries[] = {
      {kNew, &HandleWelcomeUrl},
      {"brushwerk://open/", &HandleWelcomeUrl},
      {"brushwerk://open_pp/", &HandleWelcomeUrl},
      {"brushwerk://close/", &CloseWelcomeCommand},
      {"brushwerk://right/", &HandleWelcomeFrameUrl},
      {"brushwerk://left/", &HandleWelcomeFrameUrl},
      {"brushwerk://template/", &HandleWelcomeUrl},
      {kCheck, &SetShowAtStartup},
      {kUpdate, &SetAutomaticUpdateChecks},
      {"brushwerk://color/", &HandleWelcomeUrl},
      {"brushwerk://tracking/", &HandleWelcomeUrl},
      {"brushwerk://color_tutor/", &HandleWelcomeUrl},
      {"brushwerk://whatsnew/", &HandleWelcomeUrl},
      {"brushwerk://devtools/", &HandleWelcomeUrl},
      {"brushwerk://mru/", &HandleWelcomeUrl},
      {"brushwerk://videos", &HandleWelcomeUrl},
      {"brushwerk://guidebook", &HandleWelcomeUrl},
      {kWorkspace, &HandleWelcomeUrl},
      {"brushwerk://quickstart/", &HandleWelcomeUrl},
      {"brushwerk://exit/", &HandleWelcomeUrl},
  };
  RegisterUrlCommands(kEntries, std::size(kEntries));
}
