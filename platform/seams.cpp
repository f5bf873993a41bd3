#include "platform/seams.h"

#include <algorithm>
#include <cstring>

namespace bw::seams {
namespace {

struct Registry {
  std::vector<SeamInfo> tables;
  std::vector<std::string> wired_owners;
  std::vector<void (*)()> clears;
};

Registry& R() {
  static Registry r;
  return r;
}

}  // namespace

void register_seam(const SeamInfo& info) {
  auto& tables = R().tables;
  for (auto& t : tables) {
    if (!std::strcmp(t.table, info.table)) {
      t = info;
      return;
    }
  }
  tables.push_back(info);
}

const std::vector<SeamInfo>& registered_seams() {
  return R().tables;
}

void note_installed(void (*clear)()) {
  auto& c = R().clears;
  if (std::find(c.begin(), c.end(), clear) == c.end()) c.push_back(clear);
}

void mark_owner_wired(const char* area) {
  if (!owner_wired(area)) R().wired_owners.emplace_back(area);
}

bool owner_wired(std::string_view area) {
  const auto& w = R().wired_owners;
  return std::find(w.begin(), w.end(), area) != w.end();
}

std::vector<SeamGap> seam_report() {
  std::vector<SeamGap> gaps;
  for (const auto& t : R().tables) {
    auto unset = t.unset();
    if (unset.empty()) continue;
    gaps.push_back({t.table, t.owner, owner_wired(t.owner), std::move(unset)});
  }
  return gaps;
}

void reset_seams_for_tests() {
  for (auto clear : R().clears) clear();
  R() = Registry{};
}

}  // namespace bw::seams
