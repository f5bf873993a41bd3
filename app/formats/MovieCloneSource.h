// Whether the clone source follows a movie's frames: the movies set it when
// a frame stack becomes the clone source, and everything that points the
// clone source at a document of its own clears it. A script played into a
// movie leaves such a clone source alone.
//
// The movies themselves are not built, so nothing sets the flag yet. Main
// thread only.
#pragma once

bool movie_clone_source();
void set_movie_clone_source(bool on);

void reset_movie_clone_source_for_tests();
