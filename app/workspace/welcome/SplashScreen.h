// The splash screen: the branded window shown while the application starts,
// with up to four glory shots (sample paintings) in frames of its picture.
//
// Its files are "splash.layout" and "splash.png" in the folder "Default" of
// the bundle resource "Splash Screen"; the shots are the ".JPG" files (any
// case) of "images/GloryShots" in the resources folder, in the order the
// folder lists them. Beyond the lines of its base, the layout's first
// "gloryshots" child (the second of that name when the first's "platform"
// is not "mac") gives the "source" rectangle shown of every shot and up to
// four "destination" frames, each with its "order" (0..3, the shot it
// frames; others are ignored), "index" (the shot number of the fixed
// choice), "x", "y", "width" and "height". The shots are drawn first and the
// picture over them, so its transparent areas are the frames.
//
// Which shots: random when the workspace folder holds the support
// libraries' item (a set-up workspace), else the fixed indices; a fixed
// index beyond the files makes the whole fixed choice fall back to random.
// A random choice takes four distinct files, none when there are fewer
// than four. A shot that cannot be read stays empty.
//
// One splash at a time, made by ShowSplashScreen (start-up phase 8) and
// gone at CloseSplashScreen (the end of start-up, or any message shown:
// the alert service's message_showing). Nothing is made while
// "Chromeless-Mode" is on. SetSplashMessage (app/workspace/SplashMessages.h)
// reaches the splash while it is up. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "app/workspace/BrandedWindow.h"
#include "platform/os/startup_steps.h"
#include "platform/toolbox/window_classes.h"

struct GloryShotFrame {
  float x = 0, y = 0, width = 0, height = 0;
};

class CSplashScreen : public CBrandedWindow {
 public:
  static constexpr int kShotCount = 4;

  CSplashScreen() = default;
  ~CSplashScreen() override;

  bool Present(bool show) override;
  void LoadBackground() override;
  std::string GetResourceName(int kind) override;
  bool ApplyLayout(XmlNode& document, BrandedText* lines) override;
  void DrawBackground(cairo_t* context) override;

  GloryShotFrame source;
  std::array<GloryShotFrame, kShotCount> destinations{};
  std::array<int16_t, kShotCount> indices{};
  std::array<bw::platform::cg::ArgbImage, kShotCount> shots;
  // The files chosen for the shots (empty: none), in shot order.
  std::array<std::string, kShotCount> chosen;
  bw::platform::WindowGroupRef group = nullptr;
};

// The shots folder's ".JPG" files (the extension compared upper-cased), as
// the folder lists them; none when the folder is missing.
std::vector<std::string> collect_glory_shots(const std::string& folder);
// The fixed choice: file indices[order] for each order; false (and nothing
// chosen) when any index is not below the number of files.
bool choose_fixed_glory_shots(const std::vector<std::string>& files,
                              const std::array<int16_t, 4>& indices,
                              std::array<std::string, 4>* out);
// Four distinct files drawn with `random` (whose first value is discarded);
// false (and nothing chosen) with fewer than four files.
bool choose_random_glory_shots(const std::vector<std::string>& files, std::minstd_rand& random,
                               std::array<std::string, 4>* out);

void ShowSplashScreen();
void CloseSplashScreen();
// The splash while it is up, else null.
CSplashScreen* splash_screen();

// Phase 8 shows the splash; phase 9 writes numbered string 400/222 as its
// major message with an empty minor one.
extern const bw::startup::Phase kSplashScreenPhase;
extern const bw::startup::Phase kSplashStatusLinePhase;

// Tests: no splash.
void reset_splash_screen_for_tests();
