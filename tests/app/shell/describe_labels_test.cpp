// The script editor names every field it shows: each registered command,
// described over records of its own (every payload length up to a bound,
// in a few byte patterns, so that the variable parts of a record are walked
// too), labels each field with a text of its table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/document/model/ScriptCommands.h"
#include "app/scripts/FieldDescriptions.h"
#include "app/scripts/RecordStream.h"
#include "app/scripts/ScriptRegistry.h"
#include "app/services/StringTables.h"
#include "platform/endian.h"
#include "support/wired_process.h"

namespace describe_labels_test {
namespace {

constexpr size_t kMostPayloadBytes = 128;
constexpr int16_t kParameter32Record = 5;
constexpr int16_t kParameter16Record = 6;

std::string CommandName(const ScriptCommandDecl& decl) {
  if (decl.name != nullptr) return decl.name;
  return "record " + std::to_string(decl.type);
}

// The record: header {type, flags, length} and the payload in `pattern`
// repeated.
std::vector<uint8_t> Record(int16_t type, uint16_t flags, size_t payload,
                            const std::vector<uint8_t>& pattern) {
  std::vector<uint8_t> bytes(size_t(kScriptRecordHeaderBytes) + payload);
  bw::platform::StoreBE16(bytes.data(), uint16_t(type));
  bw::platform::StoreBE16(bytes.data() + 2, flags);
  bw::platform::StoreBE32(bytes.data() + 4, uint32_t(bytes.size()));
  for (size_t i = 0; i < payload; ++i)
    bytes[size_t(kScriptRecordHeaderBytes) + i] = pattern[i % pattern.size()];
  return bytes;
}

// Describes the record through its type's handler, as the script list does
// for an expanded record; the items it reports at depth 1.
bool Describe(const std::vector<uint8_t>& record, std::vector<FieldDescriptionItem>* items) {
  ScriptRecordHeader header{};
  record_stream* stream = open_memory_record_stream(record);
  if (stream == nullptr) return false;
  bool ok = session_get_bytes(stream, &header, sizeof header, kSwapHeader) == 0;
  ScriptHandler handler = ok ? handler_for_record(header) : nullptr;
  if (handler != nullptr) {
    set_field_describer(
        [items](const FieldDescriptionItem& item, int16_t) { items->push_back(item); });
    set_describe_depth(1);
    set_describe_depth_wanted(1, true);
    ok = handler(kScriptDescribe, stream, &header, nullptr, 0);
    set_describe_depth_wanted(1, false);
    set_field_describer(nullptr);
  }
  close_record_stream(stream);
  delete stream;
  return ok && handler != nullptr;
}

bool Labelled(const FieldDescriptionItem& item) {
  return item.label[0] != 0;
}

TEST(DescribeLabels, EveryDescribedFieldOfEveryCommandHasItsLabel) {
  bwtest::WireProcess();
  ASSERT_TRUE(script_engine_ready());
  const std::vector<std::vector<uint8_t>> patterns = {{0x00}, {0x01}, {0x00, 0x01}};
  // Table-24 entries without a text, each with the commands that use it.
  std::map<int32_t, std::set<std::string>> unlabelled;
  std::set<std::string> described_none;
  int32_t described = 0;
  for (const ScriptCommandDecl& decl : script_command_decls()) {
    if (decl.entries.play == nullptr) continue;  // not in this build: never described
    const bool parameter = decl.type < 0;
    const int16_t type =
        parameter ? (decl.wide ? kParameter32Record : kParameter16Record) : decl.type;
    std::vector<uint16_t> flags = {0, 1};
    if (parameter) flags = {uint16_t(decl.parameter)};
    bool any = false;
    for (uint16_t f : flags) {
      // Records are of even length.
      for (size_t payload = 0; payload <= kMostPayloadBytes; payload += 2) {
        for (const std::vector<uint8_t>& pattern : patterns) {
          std::vector<FieldDescriptionItem> items;
          if (!Describe(Record(type, f, payload, pattern), &items)) continue;
          for (const FieldDescriptionItem& item : items) {
            any = true;
            ++described;
            // A menu item is labelled by its menu's title, not by table 24.
            if (item.kind == kFieldKindMenuItem || Labelled(item)) continue;
            unlabelled[item.label_entry].insert(CommandName(decl));
          }
        }
      }
    }
    const bool shows_fields = std::any_of(
        decl.fields.begin(), decl.fields.end(),
        [](const ScriptField& field) { return field.shown != ScriptFieldShown::kHidden; });
    if (!any && shows_fields && decl.entries.describe == nullptr)
      described_none.insert(CommandName(decl));
  }
  EXPECT_GT(described, 1000);
  for (const auto& [entry, commands] : unlabelled) {
    std::string names;
    for (const std::string& name : commands) names += " " + name;
    if (entry == 0)
      ADD_FAILURE() << "fields without a label number, described by" << names;
    else
      ADD_FAILURE() << "entry " << entry << " of table 24 has no text; used by" << names;
  }
  for (const std::string& name : described_none)
    ADD_FAILURE() << name << ": no record of its own was described";
}

}  // namespace
}  // namespace describe_labels_test
