#include "app/scriptcore/ScriptCommands.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>

#include "app/scriptcore/ScriptTextReaders.h"

namespace bw::scriptcore {

namespace {

// The declarations sorted by order, one per order (the first `settled`),
// then the ones registered since the last read, appended as they came: the
// areas register hundreds at start in no order of theirs, and sorting a
// batch once at the next read is much cheaper than an insertion in the
// middle of the vector for each. Registering and settling are serialised
// against each other; a read racing a registration is no more allowed
// than it was.
struct Decls {
  std::mutex settling;
  std::vector<ScriptCommandDecl> all;
  size_t settled = 0;
  std::atomic<bool> pending{false};
};

Decls& decl_table() {
  static Decls table;
  return table;
}

// Room for what the areas declare at start (524 at this writing), so that
// the start-up's registrations are not copied at each doubling of the
// vector; more only grow it as before.
constexpr size_t kDeclsAtStart = 600;

bool order_less(const ScriptCommandDecl& a, const ScriptCommandDecl& b) {
  return a.order < b.order;
}

// Sorts [first, last) by order, equal orders in their registration order.
// The ranks are sorted rather than the 112-byte records: a rank is the order
// (sign bit flipped, so that an unsigned compare puts negative orders first)
// above the position. Then place k takes the record at source[k]; each cycle
// of that permutation is followed once, with one record held aside.
void stable_sort_by_order(std::vector<ScriptCommandDecl>::iterator first,
                          std::vector<ScriptCommandDecl>::iterator last) {
  const size_t n = size_t(last - first);
  std::vector<uint64_t> ranks(n);
  for (size_t i = 0; i < n; ++i)
    ranks[i] = (uint64_t(uint32_t(first[std::ptrdiff_t(i)].order) ^ 0x80000000u) << 32) | i;
  std::sort(ranks.begin(), ranks.end());
  std::vector<uint32_t> source(n);
  for (size_t k = 0; k < n; ++k) source[k] = uint32_t(ranks[k]);
  for (size_t start = 0; start < n; ++start) {
    if (source[start] == start) continue;
    const ScriptCommandDecl held = first[std::ptrdiff_t(start)];
    size_t at = start;
    for (;;) {
      const size_t from = source[at];
      source[at] = uint32_t(at);
      if (from == start) {
        first[std::ptrdiff_t(at)] = held;
        break;
      }
      first[std::ptrdiff_t(at)] = first[std::ptrdiff_t(from)];
      at = from;
    }
  }
}

// Sorts the appended declarations in; a later registration of an order
// replaces the earlier one, as registering over it always did.
void settle(Decls& t) {
  std::vector<ScriptCommandDecl>& all = t.all;
  const auto appended = all.begin() + std::ptrdiff_t(t.settled);
  if (appended == all.end()) return;
  // Both stable, so of equal orders the later registration comes later; the
  // last of each run stays. The settled ones ordered before everything
  // appended stay where they are, one per order.
  stable_sort_by_order(appended, all.end());
  const auto from = std::lower_bound(all.begin(), appended, *appended, order_less);
  std::inplace_merge(from, appended, all.end(), order_less);
  auto kept = from;
  for (auto at = from; at != all.end(); ++at) {
    if (at + 1 != all.end() && (at + 1)->order == at->order) continue;
    if (kept != at) *kept = *at;
    ++kept;
  }
  all.erase(kept, all.end());
  t.settled = all.size();
}

const std::vector<ScriptCommandDecl>& decls() {
  Decls& t = decl_table();
  if (!t.pending.load(std::memory_order_acquire)) return t.all;
  std::lock_guard<std::mutex> lock(t.settling);
  if (t.pending.load(std::memory_order_relaxed)) {
    settle(t);
    t.pending.store(false, std::memory_order_release);
  }
  return t.all;
}

}  // namespace

void register_script_command_decl(const ScriptCommandDecl& decl) {
  Decls& t = decl_table();
  std::lock_guard<std::mutex> lock(t.settling);
  if (t.all.capacity() == 0) t.all.reserve(kDeclsAtStart);
  t.all.push_back(decl);
  t.pending.store(true, std::memory_order_release);
}

void register_script_commands(std::span<const ScriptCommandDecl> rows,
                              const ScriptCommandEntries& entries) {
  for (ScriptCommandDecl decl : rows) {
    decl.entries = entries;
    register_script_command_decl(decl);
  }
}

std::span<const ScriptCommandDecl> script_command_decls() {
  return decls();
}

const ScriptCommandDecl* script_command_decl_named(const std::string& name) {
  for (const ScriptCommandDecl& s : decls())
    if ((s.name != nullptr && name == s.name) ||
        (s.name != nullptr && s.second_name != nullptr && name == s.second_name))
      return &s;
  return nullptr;
}

const ScriptCommandDecl* script_command_decl_of_type(int16_t type) {
  if (type < 0) return nullptr;
  for (const ScriptCommandDecl& s : decls())
    if (s.type == type) return &s;
  return nullptr;
}

const ScriptCommandDecl* script_command_decl_of_parameter(int16_t index) {
  if (index < 0) return nullptr;
  for (const ScriptCommandDecl& s : decls())
    if (s.type < 0 && s.parameter == index) return &s;
  return nullptr;
}

void reset_script_command_specs_for_tests() {
  Decls& t = decl_table();
  std::lock_guard<std::mutex> lock(t.settling);
  t.all.clear();
  t.settled = 0;
  t.pending.store(false, std::memory_order_release);
}

std::string next_line_word(ScriptLineContext* line) {
  const std::string& t = line->line;
  size_t i = line->cursor;
  auto blank = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n'; };
  while (i < t.size() && blank(t[i])) ++i;
  const size_t start = i;
  while (i < t.size() && !blank(t[i])) ++i;
  line->cursor = i;
  return t.substr(start, i - start);
}

bool fail_script_line(ScriptLineContext* line, ScriptTextError error) {
  line->error = static_cast<int16_t>(error);
  return false;
}

void write_hex_data_lines(const uint8_t* data, size_t size, std::vector<std::string>* lines) {
  constexpr size_t kBytesPerLine = 64;
  static const char kHex[] = "0123456789ABCDEF";
  for (size_t at = 0; at < size; at += kBytesPerLine) {
    std::string l = "  hex_data  ";
    for (size_t i = at; i < std::min(size, at + kBytesPerLine); ++i) {
      l += kHex[data[i] >> 4];
      l += kHex[data[i] & 15];
    }
    lines->push_back(l);
  }
}

bool read_hex_data_lines(ScriptLineContext* line, size_t count, std::vector<uint8_t>* out) {
  const size_t end = out->size() + count;
  while (out->size() < end) {
    std::string text;
    if (!line->next_line || !line->next_line(&text))
      return fail_script_line(line, ScriptTextError::kScriptEnded);
    size_t i = text.find_first_not_of(" \t");
    if (i == std::string::npos || text.compare(i, 8, "hex_data") != 0)
      return fail_script_line(line, ScriptTextError::kWrongKeyword);
    i += 8;
    for (;;) {
      while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
      if (i >= text.size() || text[i] == '\r' || text[i] == '\n') break;
      const char* cursor = text.c_str() + i;
      uint8_t byte = 0;
      if (out->size() >= end || !scan_hex_byte(&cursor, &byte))
        return fail_script_line(line, ScriptTextError::kBadHexDigit);
      out->push_back(byte);
      i += 2;
    }
  }
  return true;
}

}  // namespace bw::scriptcore
