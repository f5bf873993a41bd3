#include "app/scriptcore/ScriptCommands.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptTextReaders.h"

namespace bw::scriptcore {

namespace {

// What the areas registered, one per record type or parameter index (the
// last registration of each), in the order they first registered, and the
// table read from it: the command table's rows, each replaced by the
// declaration registered for it, then the declarations the table does not
// list. The table is made again at the first read after a registration:
// the areas register hundreds at start, and a read comes after them.
// Registering and settling are serialised against each other; a read
// racing a registration is no more allowed than it was.
//
// Settling also indexes the table: every line of a played or imported
// script looks its command up by name, and every stored record by its type
// or parameter, so each lookup is one hash probe rather than a walk of
// several hundred rows. Each index keeps the first row of its key, as the
// walk it replaces found it.
struct Decls {
  std::mutex settling;
  std::vector<ScriptCommandDecl> registered;
  std::unordered_map<int32_t, size_t> registered_key;
  std::vector<ScriptCommandDecl> all;
  // Names and second names point into the rows' own static texts.
  std::unordered_map<std::string_view, size_t> by_name;
  std::unordered_map<int16_t, size_t> by_type;
  std::unordered_map<int16_t, size_t> by_parameter;
  std::atomic<bool> pending{true};
};

Decls& decl_table() {
  static Decls table;
  return table;
}

// A declaration's record type, or its parameter index below zero; none for
// a declaration of neither, which is never replaced.
std::optional<int32_t> decl_key(const ScriptCommandDecl& decl) {
  if (decl.type >= 0) return decl.type;
  if (decl.parameter >= 0) return -1 - int32_t(decl.parameter);
  return std::nullopt;
}

void settle(Decls& t) {
  const std::span<const ScriptCommandDecl> list = script_command_list();
  t.all.assign(list.begin(), list.end());
  for (const ScriptCommandDecl& decl : t.registered) {
    const int32_t place = script_command_list_place(decl);
    if (place >= 0)
      t.all[size_t(place)] = decl;
    else
      t.all.push_back(decl);
  }
  t.by_name.clear();
  t.by_type.clear();
  t.by_parameter.clear();
  for (size_t i = 0; i < t.all.size(); ++i) {
    const ScriptCommandDecl& s = t.all[i];
    // A second name counts only beside a first one.
    if (s.name != nullptr) {
      t.by_name.emplace(s.name, i);
      if (s.second_name != nullptr) t.by_name.emplace(s.second_name, i);
    }
    if (s.type >= 0)
      t.by_type.emplace(s.type, i);
    else if (s.parameter >= 0)
      t.by_parameter.emplace(s.parameter, i);
  }
}

Decls& settled() {
  Decls& t = decl_table();
  if (!t.pending.load(std::memory_order_acquire)) return t;
  std::lock_guard<std::mutex> lock(t.settling);
  if (t.pending.load(std::memory_order_relaxed)) {
    settle(t);
    t.pending.store(false, std::memory_order_release);
  }
  return t;
}

const std::vector<ScriptCommandDecl>& decls() {
  return settled().all;
}

// The row indexed under `key`, or null.
template <class Key>
const ScriptCommandDecl* indexed(std::unordered_map<Key, size_t> Decls::*index, const Key& key) {
  Decls& t = settled();
  const auto& map = t.*index;
  const auto found = map.find(key);
  return found == map.end() ? nullptr : &t.all[found->second];
}

}  // namespace

void register_script_command_decl(const ScriptCommandDecl& decl) {
  Decls& t = decl_table();
  std::lock_guard<std::mutex> lock(t.settling);
  const std::optional<int32_t> key = decl_key(decl);
  if (key) {
    const auto [it, added] = t.registered_key.emplace(*key, t.registered.size());
    if (!added) {
      t.registered[it->second] = decl;
      t.pending.store(true, std::memory_order_release);
      return;
    }
  }
  t.registered.push_back(decl);
  t.pending.store(true, std::memory_order_release);
}

void register_script_commands(std::span<const ScriptCommandDecl> rows,
                              const ScriptCommandEntries& entries) {
  for (ScriptCommandDecl decl : rows) {
    const auto own_check = decl.entries.check;
    decl.entries = entries;
    if (decl.entries.check == nullptr) decl.entries.check = own_check;
    register_script_command_decl(decl);
  }
}

std::span<const ScriptCommandDecl> script_command_decls() {
  return decls();
}

const ScriptCommandDecl* script_command_decl_named(const std::string& name) {
  return indexed(&Decls::by_name, std::string_view(name));
}

const ScriptCommandDecl* script_command_decl_of_type(int16_t type) {
  if (type < 0) return nullptr;
  return indexed(&Decls::by_type, type);
}

const ScriptCommandDecl* script_command_decl_of_parameter(int16_t index) {
  if (index < 0) return nullptr;
  return indexed(&Decls::by_parameter, index);
}

void reset_script_command_specs_for_tests() {
  Decls& t = decl_table();
  std::lock_guard<std::mutex> lock(t.settling);
  t.registered.clear();
  t.registered_key.clear();
  t.pending.store(true, std::memory_order_release);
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

void write_hex_data_lines(const uint8_t* data, size_t size, std::vector<std::string>* lines,
                          size_t bytes_per_line) {
  static const char kHex[] = "0123456789ABCDEF";
  if (bytes_per_line == 0) bytes_per_line = 64;
  for (size_t at = 0; at < size; at += bytes_per_line) {
    std::string l = "  hex_data  ";
    for (size_t i = at; i < std::min(size, at + bytes_per_line); ++i) {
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
