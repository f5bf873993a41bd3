// Two batches of a model's kept work (the airbrush's sprays, a ribbon's
// triangles): the calling thread keeps into one while the helpers may be
// painting the other behind it.
//
// A batch (full, or covering enough pixels) is handed to the helpers and
// left painting while the calling thread goes on along the stroke, keeping
// into the other batch: it only walks their tiles meanwhile, and a batch's tiles
// were all saved for undo before it was handed on (a cell of both batches is
// saved once, by the first, and the second's walk only finds it saved). The
// batch painting behind is done before the next is painted or handed on,
// and before anything else addresses a picture or the stroke ends, by
// whatever paints the batch kept: each pixel still meets the batches in the
// order they were kept.
#pragma once

#include <cstdint>

#include "BrushEngine/dabs/BristleTeam.h"

template <class Batch>
struct BatchesBehind {
  // What a batch's band jobs read: the batch and how many bands it has.
  struct Bands {
    const Batch* batch = nullptr;
    int32_t bands = 1;
  };

  Batch batch[2];
  int32_t kept = 0;       // the batch the work goes to
  bool behind = false;    // the other batch is painting behind
  Bands work;             // what the batch painting behind reads
  int64_t handed_on = 0;  // batches left painting behind so far

  Batch& kept_batch() { return batch[kept]; }
  const Batch& behind_batch() const { return batch[1 - kept]; }

  // Waits for the batch painting behind, if any, and gives it to
  // clear(batch) to let its tiles go.
  template <class Clear>
  void finish(Clear clear) {
    if (!behind) return;
    behind = false;
    bristle_team::finish_posted_jobs();
    clear(batch[1 - kept]);
  }

  // Paints the kept batch of `bands` bands (painted by `band`, one job a
  // band) here: on the team from two bands, else on the calling thread.
  void paint_kept(int32_t bands, bristle_team::job_proc_t band) {
    Bands here{&batch[kept], bands};
    if (here.bands >= 2)
      bristle_team::run_judged_jobs(here.bands, band, &here);
    else
      band(&here, 0, 0);
  }

  // Hands the kept batch of `bands` bands (painted by `band`, one job a
  // band) to the helpers to paint behind, the other batch kept from then
  // on; false, with nothing posted, when it has too few bands for a team
  // or the helpers cannot take it (the caller then paints it itself). The
  // batch before must be finished.
  bool hand_on(int32_t bands, bristle_team::job_proc_t band) {
    work = Bands{&batch[kept], bands};
    if (work.bands < 2 || !bristle_team::post_judged_jobs(work.bands, band, &work, true))
      return false;
    behind = true;
    kept = 1 - kept;
    ++handed_on;
    return true;
  }
};
