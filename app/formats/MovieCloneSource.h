// Whether the clone source follows a movie's frames: the movies set it when
// a frame stack becomes the clone source, and everything that points the
// clone source at a document of its own clears it. A script played into a
// movie leaves such a clone source alone.
//
// The movies (app/movies/FramePlayback.h) set it with their offset and
// keep the source's frame in step. Main thread only.
#pragma once

bool movie_clone_source();
void set_movie_clone_source(bool on);

void reset_movie_clone_source_for_tests();
