#include "app/formats/ReadReport.h"

#include <algorithm>
#include <utility>

namespace {

constexpr const char* kSection = "Error Messages";
constexpr const char* kDamagedKey = "File Damaged";
constexpr const char* kReducedKey = "Samples Reduced";
constexpr const char* kExtraChannelsKey = "Extra Channels Dropped";

ReadReport& pending() {
  static ReadReport report;
  return report;
}

}  // namespace

Status damaged_file_status(int32_t read, int32_t total, const char* unit) {
  if (total <= 0) return damaged_file_status();
  return damaged_file_status("(read " + std::to_string(std::clamp(read, 0, total)) + " of " +
                             std::to_string(total) + " " + unit + ")");
}

Status damaged_file_status(std::string detail) {
  return Status::keyed(kSection, kDamagedKey, kVXErrBadPosition, std::move(detail));
}

bool is_damaged_file_status(const Status& status) {
  return status.key == std::string(kSection) + "|" + kDamagedKey;
}

Status reduced_samples_note() {
  return Status::keyed(kSection, kReducedKey, kVXErrGeneral);
}

Status extra_channels_dropped_note() {
  return Status::keyed(kSection, kExtraChannelsKey, kVXErrGeneral);
}

void note_read_damage(const Status& damage) {
  if (pending().damage.ok()) pending().damage = damage;
}

void note_read(const Status& note) {
  std::vector<Status>& notes = pending().notes;
  const bool known =
      std::any_of(notes.begin(), notes.end(), [&](const Status& s) { return s.key == note.key; });
  if (!known) notes.push_back(note);
}

ReadReport take_read_report() {
  return std::exchange(pending(), ReadReport{});
}

void reset_read_report_for_tests() {
  pending() = ReadReport{};
}
