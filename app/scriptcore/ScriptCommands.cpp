#include "app/scriptcore/ScriptCommands.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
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
struct Decls {
  std::mutex settling;
  std::vector<ScriptCommandDecl> registered;
  std::unordered_map<int32_t, size_t> registered_key;
  std::vector<ScriptCommandDecl> all;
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
