#include "app/workspace/welcome/SplashScreen.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/databinding/FeatureSwitches.h"
#include "app/databinding/XmlNode.h"
#include "app/services/Alerts.h"
#include "app/services/ContentFolders.h"
#include "app/services/StringTables.h"
#include "app/workspace/SplashMessages.h"
#include "platform/os/paths.h"
#include "platform/toolbox/cg/picture_codecs.h"

namespace {

namespace bp = bw::platform;
namespace fs = std::filesystem;

// The splash's group floats above the documents, at the ghosts' level.
constexpr uint32_t kSplashGroupAttributes =
    bp::kWindowGroupAttrMoveTogether | bp::kWindowGroupAttrLayerTogether;
constexpr int32_t kSplashGroupLevel = 5;
// Numbered string 400/222: the first status line.
constexpr int16_t kStatusLineTable = 400;
constexpr int16_t kStatusLineIndex = 222;

std::unique_ptr<CSplashScreen>& splash_slot() {
  static std::unique_ptr<CSplashScreen> splash;
  return splash;
}

GloryShotFrame read_frame(XmlNode& element) {
  const auto real = [&](const char* name) {
    return float(std::atof(element.GetAttribute(name).c_str()));
  };
  return GloryShotFrame{real("x"), real("y"), real("width"), real("height")};
}

// A set-up workspace (its folder holds the support libraries' item) gets a
// fresh choice at every start; the application's own first start shows the
// fixed one.
bool random_choice_wanted() {
  std::string workspace;
  std::string item;
  if (!content_folder_path(kFolderWorkspace, &workspace) ||
      !content_name(kContentSupportLibraries, 0, &item) || item.empty())
    return false;
  std::error_code ec;
  return fs::exists(fs::path(workspace) / item, ec);
}

bool show_splash_phase() {
  ShowSplashScreen();
  return true;
}

bool splash_status_line_phase() {
  TVXStringUTF8 text;
  SetSplashMessage(localized_string(kStatusLineTable, kStatusLineIndex, &text) ? text.UTF8String()
                                                                               : std::string(),
                   std::string());
  return true;
}

}  // namespace

std::vector<std::string> collect_glory_shots(const std::string& folder) {
  std::vector<std::string> files;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const std::string name = it->path().filename().string();
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) continue;
    std::string extension = name.substr(dot + 1);
    for (char& c : extension) c = char(std::toupper(static_cast<unsigned char>(c)));
    if (extension == "JPG") files.push_back(it->path().string());
  }
  return files;
}

bool choose_fixed_glory_shots(const std::vector<std::string>& files,
                              const std::array<int16_t, 4>& indices,
                              std::array<std::string, 4>* out) {
  std::array<std::string, 4> picked;
  for (size_t order = 0; order < indices.size(); ++order) {
    if (indices[order] < 0 || size_t(indices[order]) >= files.size()) return false;
    picked[order] = files[size_t(indices[order])];
  }
  *out = picked;
  return true;
}

bool choose_random_glory_shots(const std::vector<std::string>& files, std::minstd_rand& random,
                               std::array<std::string, 4>* out) {
  (void)random();
  if (files.size() < out->size()) return false;
  std::vector<std::string> left = files;
  for (std::string& shot : *out) {
    const auto k = size_t(double(random()) / 2147483648.0 * double(left.size()));
    const size_t at = std::min(k, left.size() - 1);
    shot = left[at];
    left.erase(left.begin() + std::ptrdiff_t(at));
  }
  return true;
}

CSplashScreen::~CSplashScreen() {
  if (group != nullptr) bp::ReleaseWindowGroup(group);
  group = nullptr;
}

bool CSplashScreen::Present(bool show) {
  if (!CreateBrandedWindow(show)) return false;
  if (bp::CreateWindowGroup(kSplashGroupAttributes, &group) == 0 && group != nullptr) {
    bp::SetWindowGroupParent(group, bp::GetWindowGroupOfClass(bp::kFloatingWindowClass));
    bp::SetWindowGroup(window, group);
    bp::SetWindowGroupLevel(group, kSplashGroupLevel);
  }
  Redraw(255);
  return true;
}

void CSplashScreen::LoadBackground() {
  CBrandedWindow::LoadBackground();
  const std::vector<std::string> files =
      collect_glory_shots(bp::ResourcesDir() + "/images/GloryShots");
  bool chosen_ok = !random_choice_wanted() && choose_fixed_glory_shots(files, indices, &chosen);
  if (!chosen_ok) {
    std::minstd_rand random(uint32_t(std::chrono::system_clock::now().time_since_epoch().count()));
    chosen = {};
    chosen_ok = choose_random_glory_shots(files, random, &chosen);
  }
  for (size_t i = 0; i < shots.size(); ++i) {
    shots[i] = bp::cg::ArgbImage{};
    std::string bytes;
    if (!chosen[i].empty() && bp::ReadWholeFile(chosen[i], &bytes))
      shots[i] =
          bp::cg::DecodeJpegBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
}

std::string CSplashScreen::GetResourceName(int kind) {
  switch (kind) {
    case kLayoutResource:
      return "splash.layout";
    case kBackgroundResource:
      return "splash.png";
    case kArtworkFolderResource:
      return std::string();
    default:
      show_message_text("Unknown file type.");
      return std::string();
  }
}

bool CSplashScreen::ApplyLayout(XmlNode& document, BrandedText* into) {
  const bool applied = CBrandedWindow::ApplyLayout(document, into);
  XmlNode* shots_element = PickLayoutElement(document, "gloryshots");
  if (shots_element == nullptr) return applied;
  if (XmlNode* s = shots_element->FindChild("source")) source = read_frame(*s);
  for (int n = 0; n < kShotCount; ++n) {
    XmlNode* d = shots_element->FindNthChild("destination", n);
    if (d == nullptr) break;
    const int order = std::atoi(d->GetAttribute("order").c_str());
    if (order < 0 || order >= kShotCount) continue;
    indices[size_t(order)] = bp::clamp_to_int16(std::atoi(d->GetAttribute("index").c_str()));
    destinations[size_t(order)] = read_frame(*d);
  }
  return applied;
}

void CSplashScreen::DrawBackground(cairo_t* context) {
  for (size_t i = 0; i < shots.size(); ++i) {
    if (shots[i].IsEmpty()) continue;
    const GloryShotFrame& d = destinations[i];
    DrawImageInRect(context, shots[i], source.x, source.y, source.width, source.height, d.x, d.y,
                    d.width, d.height);
  }
  CBrandedWindow::DrawBackground(context);
}

void ShowSplashScreen() {
  if (IsFeatureEnabled("Chromeless-Mode")) return;
  std::unique_ptr<CSplashScreen>& slot = splash_slot();
  if (slot == nullptr) {
    slot = std::make_unique<CSplashScreen>();
    slot->Initialise();
  }
  if (!slot->Present(true)) CloseSplashScreen();
}

void CloseSplashScreen() {
  splash_slot().reset();
}

CSplashScreen* splash_screen() {
  return splash_slot().get();
}

const bw::startup::Phase kSplashScreenPhase{"splash screen", 0, &show_splash_phase};
const bw::startup::Phase kSplashStatusLinePhase{"splash status line", 0, &splash_status_line_phase};

void reset_splash_screen_for_tests() {
  splash_slot().reset();
}
