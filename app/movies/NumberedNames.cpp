#include "app/movies/NumberedNames.h"

#include <cstddef>
#include <limits>

namespace movies {

namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

struct DigitRun {
  size_t begin = 0;
  size_t end = 0;  // one past the last digit; begin == end: no digit
  bool empty() const { return begin == end; }
};

DigitRun last_digit_run(std::string_view name) {
  DigitRun run;
  size_t i = name.size();
  while (i > 0 && !is_digit(name[i - 1])) --i;
  run.end = i;
  while (i > 0 && is_digit(name[i - 1])) --i;
  run.begin = i;
  return run;
}

std::string_view file_name_of(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Only the last 18 digits are ever turned into a number, so long runs cannot
// overflow: past them, the room left is at least 10^18 unless every leading
// digit is a nine.
constexpr size_t kExactDigits = 18;

// 10^d - v for the run, saturated far above any frame count.
uint64_t room_in_run(std::string_view digits) {
  constexpr uint64_t kPlenty = uint64_t(1) << 62;
  if (digits.size() > kExactDigits) {
    const std::string_view lead = digits.substr(0, digits.size() - kExactDigits);
    if (lead.find_first_not_of('9') != std::string_view::npos) return kPlenty;
    digits = digits.substr(lead.size());
  }
  uint64_t value = 0;
  uint64_t power = 1;
  for (const char c : digits) {
    value = value * 10 + uint64_t(c - '0');
    power *= 10;
  }
  return power - value;
}

// The run's value, or false when it does not fit the exact range.
bool run_value(std::string_view digits, uint64_t* value) {
  const size_t lead = digits.find_first_not_of('0');
  if (lead == std::string_view::npos) {
    *value = 0;
    return true;
  }
  digits = digits.substr(lead);
  if (digits.size() > kExactDigits) return false;
  uint64_t v = 0;
  for (const char c : digits) v = v * 10 + uint64_t(c - '0');
  *value = v;
  return true;
}

}  // namespace

bool numbered_name_fits(std::string_view name, int32_t count) {
  const DigitRun run = last_digit_run(name);
  if (run.empty() || count < 1) return false;
  return room_in_run(name.substr(run.begin, run.end - run.begin)) >= uint64_t(count);
}

bool increment_numbered_name(std::string* path) {
  if (path == nullptr) return false;
  const size_t name_start = path->size() - file_name_of(*path).size();
  const DigitRun run = last_digit_run(std::string_view(*path).substr(name_start));
  if (run.empty()) return false;
  const size_t begin = name_start + run.begin;
  size_t i = name_start + run.end;
  while (i > begin && (*path)[i - 1] == '9') --i;
  if (i == begin) return false;
  ++(*path)[i - 1];
  for (size_t k = i; k < name_start + run.end; ++k) (*path)[k] = '0';
  return true;
}

bool match_numbered_names(std::string_view first, std::string_view last, int32_t* count) {
  if (first.empty() || first.size() != last.size()) return false;
  const DigitRun a = last_digit_run(first);
  const DigitRun b = last_digit_run(last);
  if (a.empty() || a.begin != b.begin || a.end != b.end) return false;
  if (first.substr(0, a.begin) != last.substr(0, a.begin) ||
      first.substr(a.end) != last.substr(a.end))
    return false;
  uint64_t vf = 0;
  uint64_t vl = 0;
  if (!run_value(first.substr(a.begin, a.end - a.begin), &vf) ||
      !run_value(last.substr(a.begin, a.end - a.begin), &vl) || vl < vf)
    return false;
  const uint64_t n = vl - vf + 1;
  if (n > uint64_t(std::numeric_limits<int32_t>::max())) return false;
  if (count != nullptr) *count = int32_t(n);
  return true;
}

}  // namespace movies
