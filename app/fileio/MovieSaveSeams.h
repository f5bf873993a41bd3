// What Save As of fileio needs of the movies above (owner: movies). A
// member left null: the caller says what it does then. Main thread only.
#pragma once

#include "platform/os/seams.h"

class canvas;

struct MovieSaveServices {
  // Save As of a movie document: the movie's own choice of what to write
  // (its frames as numbered files, an animated GIF file, or the document as
  // any other Save As writes it). True when written. Null: Save As of a
  // movie writes the document as it does any other.
  bool (*save_movie_as)(canvas* movie) = nullptr;
};
BW_SEAM_TABLE(MovieSaveServices, save_movie_as)
inline const MovieSaveServices& movie_save_services() {
  return bw::seams::current<MovieSaveServices>();
}
