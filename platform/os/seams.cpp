#include "platform/os/seams.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace bw::seams {
namespace {

struct Registry {
  std::vector<SeamInfo> tables;
  std::vector<std::string> built_areas;
  std::vector<void (*)()> clears;
  std::map<void (*)(), size_t> installs;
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

size_t times_installed(void (*clear)()) {
  const auto it = R().installs.find(clear);
  return it == R().installs.end() ? 0 : it->second;
}

void note_installed(void (*clear)()) {
  ++R().installs[clear];
  auto& c = R().clears;
  if (std::find(c.begin(), c.end(), clear) == c.end()) c.push_back(clear);
}

void set_built_areas(std::vector<std::string> areas) {
  R().built_areas = std::move(areas);
}

bool area_built(std::string_view area) {
  const auto& b = R().built_areas;
  return std::find(b.begin(), b.end(), area) != b.end();
}

std::vector<SeamGap> seam_report() {
  std::vector<SeamGap> gaps;
  for (const auto& t : R().tables) {
    auto unset = t.unset();
    if (unset.empty()) continue;
    gaps.push_back({t.table, t.owner, area_built(t.owner), std::move(unset)});
  }
  return gaps;
}

std::string waiting_summary() {
  std::map<std::string, size_t> waiting;
  size_t members = 0;
  for (const auto& gap : seam_report()) {
    if (gap.owner_built) continue;
    waiting[gap.owner] += gap.unset.size();
    members += gap.unset.size();
  }
  if (waiting.empty()) return "waiting: none";
  std::string line = "waiting: " + std::to_string(members) + " members of " +
                     std::to_string(waiting.size()) + " owners not built:";
  const char* sep = " ";
  for (const auto& [owner, n] : waiting) {
    line += sep + owner + " (" + std::to_string(n) + ")";
    sep = ", ";
  }
  return line;
}

void reset_seams_for_tests() {
  for (auto clear : R().clears) clear();
  R() = Registry{};
}

}  // namespace bw::seams
