// The welcome dialog built with its two shipped local pages laid out and
// drawn by the page frames (window, background, frames, pages, the
// templates and recent-document lists filled), and one page frame loading
// the welcome page alone. Target: the dialog well under 300 ms.
#include <benchmark/benchmark.h>

#include "app/workspace/welcome/WelcomeDialog.h"
#include "platform/os/paths.h"
#include "platform/toolbox/appleevents.h"
#include "platform/web/page_frame.h"
#include "platform/web/static_page_frame.h"

namespace {

void BM_WelcomeDialogShown(benchmark::State& state) {
  for (auto _ : state) {
    ShowWelcomeDialog(CWelcomeDialog::kWelcomePage, true);
    benchmark::DoNotOptimize(welcome_dialog());
    CloseWelcomeDialog();
    bw::platform::reset_apple_events_for_tests();
  }
}
BENCHMARK(BM_WelcomeDialogShown)->Unit(benchmark::kMillisecond);

void BM_WelcomePageLoaded(benchmark::State& state) {
  namespace web = bw::platform::web;
  web::StaticPageFrame frame({0, 0, 392, 340}, false);
  const std::string address =
      web::FileAddress(bw::platform::ResourcesDir() + "/WelcomeBook/WelcomeLeft.html");
  for (auto _ : state) {
    frame.Load(address, false);
    benchmark::DoNotOptimize(frame.laid_out_height());
  }
}
BENCHMARK(BM_WelcomePageLoaded)->Unit(benchmark::kMillisecond);

}  // namespace
