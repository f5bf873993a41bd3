#include "app/framework/TableStrings.h"

#include "app/services/StringTables.h"

namespace Quarn::Brushwerk::Utility {

namespace {

const StringTables::Section::value_type* entry_at(const StringTables& tables,
                                                  const std::wstring& table, int32_t index) {
  const StringTables::Section* section = tables.FindSection(table);
  if (section == nullptr) return nullptr;
  for (const auto& entry : *section)
    if (entry.second.sequence == index) return &entry;
  return nullptr;
}

}  // namespace

std::wstring GetTableStringByIndex(const StringTables& tables, const std::wstring& table,
                                   int32_t index) {
  const auto* entry = entry_at(tables, table, index);
  return entry != nullptr ? entry->second.text : std::wstring();
}

std::wstring GetTableKeyByIndex(const StringTables& tables, const std::wstring& table,
                                int32_t index) {
  const auto* entry = entry_at(tables, table, index);
  return entry != nullptr ? entry->first : std::wstring();
}

int32_t GetTableStringIndex(const StringTables& tables, const std::wstring& table,
                            const std::wstring& key) {
  const StringTableEntry* entry = tables.Find(table, key);
  return entry != nullptr ? entry->sequence : 0;
}

}  // namespace Quarn::Brushwerk::Utility
