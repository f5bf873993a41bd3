#include "app/movies/movies_wiring.h"

#include "app/menus/EffectCommands.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/movies/FramePlayback.h"
#include "app/movies/FrameWindow.h"
#include "app/services/Alerts.h"
#include "app/views/DocumentActivation.h"

#include <string>

namespace movies {
namespace movies_wiring_detail {

namespace menus = Quarn::Brushwerk::Menus;

// The Movie menu's codes this area plays so far; the frame-editing
// commands wait for theirs.
constexpr int32_t kCodeGoToFrame = 4;
constexpr int32_t kCodeSetMovieCloneSource = 12;

int32_t run_frame_stack_command(const menus::EntryArguments& arguments) {
  const int32_t code = arguments.number(0);
  if (code == kCodeGoToFrame) {
    go_to_frame_dialog();
  } else if (code == kCodeSetMovieCloneSource) {
    set_movie_clone_source();
  } else {
    log_alert_text(("Movie menu: command " + std::to_string(code) + " is not available").c_str());
  }
  return 0;
}

}  // namespace movies_wiring_detail
}  // namespace movies

void install_movies_services() {
  namespace d = movies::movies_wiring_detail;
  bw::views::set_document_activation_follower(&movies::frame_window_follow_document);
  d::menus::register_effect_entry_point("play_frame_stack", [](const d::menus::EffectArguments&) {
    movies::play_movie();
    return d::menus::EntryOutcome::kDone;
  });
  d::menus::register_named_entry_point("run_frame_stack_command", &d::run_frame_stack_command);
}

void reset_movies_for_tests() {
  movies::reset_frame_window_for_tests();
  movies::reset_frame_playback_for_tests();
}
