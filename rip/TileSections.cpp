#include "rip/TileSections.h"

#include "platform/os/locks.h"

namespace bw::rip {
namespace {

constexpr uint32_t Bit(TileSection s) {
  return 1u << int(s);
}

constexpr const char* kNames[kTileSectionCount] = {"slot", "attach", "list", "file"};

// For each section, the sections that may be taken while it is held
// (the order's transitive closure).
constexpr uint32_t kMayFollow[kTileSectionCount] = {
    /* slot   */ Bit(TileSection::List) | Bit(TileSection::File),
    /* attach */ Bit(TileSection::File),
    /* list   */ Bit(TileSection::File),
    /* file   */ 0,
};

bw::platform::OrderedSections& Sections() {
  static bw::platform::OrderedSections s(
      bw::platform::SectionOrder{"tile store", kTileSectionCount, kNames, kMayFollow});
  return s;
}

}  // namespace

const char* TileSectionName(TileSection s) {
  return kNames[int(s)];
}

bool SectionOrderAllows(uint32_t held, TileSection next) {
  return Sections().OrderAllows(held, int(next));
}

void EnterSection(TileSection s) {
  Sections().Enter(int(s));
}

void LeaveSection(TileSection s) {
  Sections().Leave(int(s));
}

uint32_t HeldSections() {
  return Sections().Held();
}

}  // namespace bw::rip
