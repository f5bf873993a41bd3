// What Save As and Open of fileio need of the movies above (owner: movies).
// A member left null: the caller says what it does then. Main thread only.
#pragma once

#include <string>

#include "app/services/Status.h"
#include "platform/os/seams.h"

class canvas;

struct MovieSaveServices {
  // Save As of a movie document: the movie's own choice of what to write
  // (its frames as numbered files, an animated GIF file, or the document as
  // any other Save As writes it). True when written. Null: Save As of a
  // movie writes the document as it does any other.
  bool (*save_movie_as)(canvas* movie) = nullptr;
  // Open with "Open Numbered Files": a new movie (asked for with the save
  // dialog) built from the numbered files `first_name` to `last_name` in
  // `folder`, opened in its window; why not, or why it stopped part way.
  // Null: the sequence's last file opens as any other file.
  Status (*open_numbered_files)(const std::string& first_name, const std::string& last_name,
                                const std::string& folder) = nullptr;
};
BW_SEAM_TABLE(MovieSaveServices, save_movie_as, open_numbered_files)
inline const MovieSaveServices& movie_save_services() {
  return bw::seams::current<MovieSaveServices>();
}
