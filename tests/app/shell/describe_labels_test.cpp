// The script editor names every field it shows: each registered command,
// described over records of its own (every payload length up to a bound,
// in a few byte patterns, so that the variable parts of a record are walked
// too), labels each field with a text of its table, and a menu field with
// the title of a shipped menu that offers every value the field can hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "app/scriptcore/FieldDescriptions.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRegistry.h"
#include "app/services/StringTables.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/endian.h"
#include "platform/os/memory.h"
#include "platform/toolbox/menus.h"
#include "support/shipped_resources.h"
#include "support/test_env.h"
#include "support/wired_process.h"

using namespace bw::scriptcore;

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

std::string LabelText(const FieldDescriptionItem& item) {
  return std::string(reinterpret_cast<const char*>(item.label + 1), item.label[0]);
}

struct ShippedMenu {
  bool found = false;
  std::string title;
  size_t items = 0;
};

// The application's 'MENU' resource `id` as the menus read it.
ShippedMenu ReadShippedMenu(int16_t id) {
  ShippedMenu shipped;
  bw::platform::Handle h = GetResource(bw::platform::FourCC("MENU"), id);
  if (h == nullptr) return shipped;
  if (*h != nullptr) {
    const auto size = size_t(bw::platform::GetHandleSize(h));
    if (bw::platform::MenuRef menu = bw::platform::ParseMenuResource(
            std::span(reinterpret_cast<const uint8_t*>(*h), size))) {
      shipped = {true, menu->title, menu->items.size()};
      bw::platform::DisposeMenu(menu);
    }
  }
  ReleaseResource(h);
  return shipped;
}

// What is wrong with a menu field's menu: not shipped, labelled other than
// by its title, still titled as a placeholder, or short of choices.
std::string MenuFieldFault(const FieldDescriptionItem& item) {
  const ShippedMenu menu = ReadShippedMenu(item.resource_id);
  if (!menu.found) return "is not shipped";
  if (menu.title.empty() || menu.title == "Menu " + std::to_string(item.resource_id))
    return "has no title of its own";
  if (LabelText(item) != menu.title)
    return "labels its field \"" + LabelText(item) + "\", not its title \"" + menu.title + "\"";
  if (item.item_count <= 0 || menu.items < size_t(item.item_count))
    return "has " + std::to_string(menu.items) + " items for " + std::to_string(item.item_count) +
           " choices";
  return std::string();
}

TEST(DescribeLabels, EveryDescribedFieldOfEveryCommandHasItsLabel) {
  bwtest::WireProcess();
  ASSERT_TRUE(script_engine_ready());
  // The application's resources, where start-up opens them.
  const ResFileRefNum app_resources = bwtest::OpenShippedResourceFile();
  ASSERT_GT(app_resources, 0);
  // The last: a 16-bit length of the three empty names after it, as
  // variant_body measures its names.
  const std::vector<std::vector<uint8_t>> patterns = {
      {0x00}, {0x01}, {0x00, 0x01}, {0x00, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}};
  // Table-24 entries without a text, each with the commands that use it.
  std::map<int32_t, std::set<std::string>> unlabelled;
  // Menus of menu fields that are wrong, with what is wrong and who uses them.
  std::map<int16_t, std::pair<std::string, std::set<std::string>>> bad_menus;
  std::set<int16_t> menus_checked;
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
            if (item.kind == kFieldKindMenuItem) {
              menus_checked.insert(item.resource_id);
              const std::string fault = MenuFieldFault(item);
              if (!fault.empty()) {
                auto& [what, users] = bad_menus[item.resource_id];
                what = fault;
                users.insert(CommandName(decl));
              }
              continue;
            }
            if (Labelled(item)) continue;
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
  // The save formats, the expressions, the nozzle ranks, the composite and
  // depth methods, the volume expressions, the colour effects' weighting
  // sources (121, 123, 525), distress's texture sources (530) and custom
  // tile's patterns (527) are all walked.
  EXPECT_EQ(menus_checked,
            (std::set<int16_t>{6, 100, 102, 121, 123, 132, 212, 525, 527, 530, 533}));
  for (const auto& [id, fault] : bad_menus) {
    std::string names;
    for (const std::string& name : fault.second) names += " " + name;
    ADD_FAILURE() << "menu " << id << " " << fault.first << "; used by" << names;
  }
  for (const std::string& name : described_none)
    ADD_FAILURE() << name << ": no record of its own was described";
  CloseResFile(app_resources);
}

}  // namespace
}  // namespace describe_labels_test
