// The named mutual-exclusion sections of the tile store.
//
// Four process-wide sections serialise the parts of the tile store that
// must not run at once: "slot" (giving a cell a tile through
// GetTileOPMSafe), "attach" (moving tiles between the cells of a live
// picture and its undo copy), "list" (the tile manager's recency list) and
// "file" (the scratch file's position map and its growth). Loading a tile
// into a cell takes none of them except where it needs the tile manager;
// reading a resident tile takes none at all (rip/PicDBRows.cpp). None is
// reentrant. They may only nest in this order:
//
//   slot -> list;  list -> file;  attach -> file
//
// (and what follows from it, e.g. slot -> file). Debug builds check every
// acquisition against that order and against re-entry and abort with a
// message naming both sections (platform/os/locks.h); release builds only keep
// track of which sections the thread holds, which the tile store asks to
// decide whether a callback that takes sections itself may run.
#pragma once

#include <cstdint>

namespace bw::rip {

enum class TileSection : uint8_t { Slot = 0, Attach, List, File };
constexpr int kTileSectionCount = 4;

const char* TileSectionName(TileSection s);

// Locks and unlocks one section for the calling thread.
void EnterSection(TileSection s);
void LeaveSection(TileSection s);

// Bit (1 << section) for every section the calling thread holds.
uint32_t HeldSections();
inline bool HoldsSection(TileSection s) {
  return (HeldSections() >> int(s)) & 1u;
}

// True when taking `next` while holding the sections in `held` keeps the order.
bool SectionOrderAllows(uint32_t held, TileSection next);

// Scoped holder. Unlock() leaves early; Lock() enters again.
class SectionLock {
 public:
  explicit SectionLock(TileSection s) : s_(s) { EnterSection(s_); }
  ~SectionLock() {
    if (held_) LeaveSection(s_);
  }
  SectionLock(const SectionLock&) = delete;
  SectionLock& operator=(const SectionLock&) = delete;
  void Unlock() {
    if (held_) LeaveSection(s_);
    held_ = false;
  }
  void Lock() {
    if (!held_) EnterSection(s_);
    held_ = true;
  }
  bool Held() const { return held_; }

 private:
  TileSection s_;
  bool held_ = true;
};

}  // namespace bw::rip
