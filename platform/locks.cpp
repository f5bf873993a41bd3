#include "platform/locks.h"

#include <cstdio>
#include <cstdlib>

namespace bw::platform {
namespace {

std::mutex g_sections[kTileSectionCount];
thread_local uint32_t t_held = 0;

constexpr uint32_t Bit(TileSection s) {
  return 1u << int(s);
}

// For each section, the sections that may be taken while it is held
// (the order's transitive closure).
constexpr uint32_t kMayFollow[kTileSectionCount] = {
    /* load   */ Bit(TileSection::Slot) | Bit(TileSection::Attach) | Bit(TileSection::List) |
        Bit(TileSection::File),
    /* slot   */ Bit(TileSection::List) | Bit(TileSection::File),
    /* attach */ Bit(TileSection::File),
    /* list   */ Bit(TileSection::File),
    /* file   */ 0,
};

[[maybe_unused]] [[noreturn]] void OrderViolation(uint32_t held, TileSection next) {
  for (int i = 0; i < kTileSectionCount; ++i) {
    if (!(held & (1u << i))) continue;
    if (!(kMayFollow[i] & Bit(next)))
      std::fprintf(stderr, "tile store lock order violated: \"%s\" taken while \"%s\" is held\n",
                   TileSectionName(next), TileSectionName(TileSection(i)));
  }
  std::abort();
}

}  // namespace

const char* TileSectionName(TileSection s) {
  static const char* const kNames[kTileSectionCount] = {"load", "slot", "attach", "list", "file"};
  return kNames[int(s)];
}

bool SectionOrderAllows(uint32_t held, TileSection next) {
  for (int i = 0; i < kTileSectionCount; ++i)
    if ((held & (1u << i)) && !(kMayFollow[i] & Bit(next))) return false;
  return true;
}

void EnterSection(TileSection s) {
#ifndef NDEBUG
  if (!SectionOrderAllows(t_held, s)) OrderViolation(t_held, s);
#endif
  g_sections[int(s)].lock();
  t_held |= Bit(s);
}

void LeaveSection(TileSection s) {
  t_held &= ~Bit(s);
  g_sections[int(s)].unlock();
}

uint32_t HeldSections() {
  return t_held;
}

}  // namespace bw::platform
