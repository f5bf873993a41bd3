#include "app/movies/movies_wiring.h"

#include <string>

#include "app/document/model/Picture.h"
#include "app/document/view/ViewState.h"
#include "app/fileio/MovieSaveSeams.h"
#include "app/menus/EffectCommands.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/movies/FramePlayback.h"
#include "app/movies/FrameWindow.h"
#include "app/movies/MovieEditing.h"
#include "app/movies/MovieFrameOperations.h"
#include "app/movies/MovieSaveAs.h"
#include "app/movies/NumberedFiles.h"
#include "app/services/Alerts.h"
#include "app/services/Status.h"
#include "app/views/DocumentActivation.h"

namespace movies {
namespace movies_wiring_detail {

namespace menus = Quarn::Brushwerk::Menus;

int32_t run_frame_stack_command(const menus::EntryArguments& arguments) {
  movie_command(arguments.number(0));
  return 0;
}

// The onion skins of a movie are drawn with the tracing paper, so the frame
// shown and its neighbours are read again whichever way it switched (from
// its button, its menu command, or a grid turning it off).
void reload_frame_for_tracing_paper(bool) {
  frame_stack_reload_current();
}

}  // namespace movies_wiring_detail
}  // namespace movies

void install_movies_services() {
  namespace d = movies::movies_wiring_detail;
  bw::views::set_document_activation_follower(&movies::frame_window_follow_document);
  tracing_paper_switched.connect(&d::reload_frame_for_tracing_paper);
  bw::seams::install(MovieSaveServices{
      &movies::save_movie_as,
      [](const std::string& first, const std::string& last, const std::string& folder) {
        return movies::open_numbered_files(first, last, folder);
      }});
  d::menus::register_effect_entry_point("play_frame_stack", [](const d::menus::EffectArguments&) {
    movies::play_movie();
    return d::menus::EntryOutcome::kDone;
  });
  d::menus::register_named_entry_point("run_frame_stack_command", &d::run_frame_stack_command);
  d::menus::register_named_entry_point("make_nozzle_from_movie",
                                       [](const d::menus::EntryArguments&) {
                                         Result<canvas*> made = movies::make_nozzle_from_movie();
                                         if (!made.ok() && !made.status().cancelled())
                                           show_status(made.status());
                                         return made.ok() ? 0 : d::menus::kEntryCancelled;
                                       });
}

void reset_movies_for_tests() {
  movies::reset_frame_window_for_tests();
  movies::reset_frame_playback_for_tests();
  movies::reset_movie_editing_for_tests();
  movies::reset_movie_frame_operations_for_tests();
  movies::reset_movie_save_as_for_tests();
  bw::seams::clear<MovieSaveServices>();
}
