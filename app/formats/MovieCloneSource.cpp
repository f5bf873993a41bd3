#include "app/formats/MovieCloneSource.h"

namespace {

bool& movie_clone_source_flag() {
  static bool on = false;
  return on;
}

}  // namespace

bool movie_clone_source() {
  return movie_clone_source_flag();
}

void set_movie_clone_source(bool on) {
  movie_clone_source_flag() = on;
}

void reset_movie_clone_source_for_tests() {
  movie_clone_source_flag() = false;
}
