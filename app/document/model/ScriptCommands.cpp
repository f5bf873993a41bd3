#include "app/document/model/ScriptCommands.h"

#include <algorithm>

#include "app/document/model/ScriptTextReaders.h"

namespace {

std::vector<ScriptCommandDecl>& decls() {
  static std::vector<ScriptCommandDecl> all;
  return all;
}

}  // namespace

void register_script_command_decl(const ScriptCommandDecl& decl) {
  std::vector<ScriptCommandDecl>& all = decls();
  auto at =
      std::lower_bound(all.begin(), all.end(), decl.order,
                       [](const ScriptCommandDecl& s, int32_t order) { return s.order < order; });
  if (at != all.end() && at->order == decl.order)
    *at = decl;
  else
    all.insert(at, decl);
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
  decls().clear();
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
