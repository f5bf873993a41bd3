// Whether a tile load may wait for tiles other threads hold.
//
// A load that finds every tile of the budget pinned waits a while for one
// to be given up when other painting threads may give one up: inside an
// OpenMP region, or on a thread that says it paints beside helpers. Any
// other thread paints alone, so nothing would unpin a tile for it, and its
// load fails at once (the caller takes the part it could not have as
// unserved).
//
// A worker team's calling thread paints its share of a point outside any
// region while the helpers paint theirs and hold their tiles: it says so
// (PaintingBesideHelpers) from posting the point to its end, so that a load
// of its own waits as a helper's does instead of failing while the helpers
// have every tile pinned for a moment. For the same reason such a thread
// neither runs the space handler nor deletes tiles to make room (Tiles.cpp):
// a helper may be reading them.
#pragma once

namespace bw::rip {

// For the calling thread.
bool painting_beside_helpers();

// Says so for the calling thread while it lives; nests.
class PaintingBesideHelpers {
 public:
  PaintingBesideHelpers();
  ~PaintingBesideHelpers();
  PaintingBesideHelpers(const PaintingBesideHelpers&) = delete;
  PaintingBesideHelpers& operator=(const PaintingBesideHelpers&) = delete;

 private:
  bool was_;
};

// Says the opposite for the calling thread while it lives (nests): a
// calling thread whose helpers hold no tiles for a moment, waiting for it
// inside a point, loads (and makes room) as a thread painting alone does.
class HelpersHoldNoTiles {
 public:
  HelpersHoldNoTiles();
  ~HelpersHoldNoTiles();
  HelpersHoldNoTiles(const HelpersHoldNoTiles&) = delete;
  HelpersHoldNoTiles& operator=(const HelpersHoldNoTiles&) = delete;

 private:
  bool was_;
};

// A load of the calling thread that found every tile pinned may wait for
// one: inside an OpenMP region or beside helpers.
bool tile_loads_may_wait();

}  // namespace bw::rip
