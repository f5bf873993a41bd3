// Every palette the application ships reads back whole, and each of its
// controls names something the program has: a push button a command with a
// handler, a panel rectangle a data source. A control that names nothing
// would sit on the desktop and do nothing when clicked.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/menus/CommandIds.h"
#include "app/menus/CommandTable.h"
#include "app/menus/PaletteControlCommands.h"
#include "app/palettes/CompiledPalette.h"
#include "app/palettes/PaletteButtons.h"
#include "app/palettes/PaletteObject.h"
#include "app/services/DataSourceIds.h"
#include "app/shell/shell_wiring.h"
#include "foundation/TVXResourceMap.h"
#include "foundation/VXResourceFiles.h"
#include "support/shipped_resources.h"
#include "support/test_env.h"

namespace {

// Where a panel rectangle's record keeps the name of its data source.
constexpr size_t kPanelDataSourceAt = 130;

struct ShippedPalette {
  std::vector<uint8_t> bytes;
};

std::vector<ShippedPalette> shipped_palettes() {
  const ResFileRefNum file = bwtest::OpenShippedResourceFile();
  EXPECT_GT(file, 0);
  std::vector<ShippedPalette> out;
  TVXResourceMap* map = ResourceMapOf(file);
  const int32_t count = map != nullptr ? map->CountOf(kCompiledPaletteType) : 0;
  for (int32_t i = 1; i <= count; ++i) {
    TVXResource* r = nullptr;
    if (map->GetByIndex(kCompiledPaletteType, i, &r, true) != kVXNoErr || r == nullptr) continue;
    const auto* data = static_cast<const uint8_t*>(r->Data());
    out.push_back({std::vector<uint8_t>(data, data + r->Size())});
    r->Release();
  }
  CloseResFile(file);
  return out;
}

void check_object(const palette_obj_base& o) {
  SCOPED_TRACE("object " + std::to_string(o.id));
  if (o.kind == kPushButtonKind || o.kind == palettes::kMiniButtonKind) {
    namespace menus = Quarn::Brushwerk::Menus;
    // A button runs a menu command by key, or a legacy command by name
    // whose case some area has bound; a picture button shows its picture.
    if (o.kind == palettes::kMiniButtonKind) {
      EXPECT_TRUE(dynamic_cast<const palettes::mini_btn_object&>(o).picture) << o.CommandName();
    }
    const menus::CommandRecord* command = menus::find_command_record(o.CommandName());
    if (command == nullptr) {
      const int32_t id = menus::command_name_to_id(o.CommandName());
      EXPECT_TRUE(id >= 0 && menus::palette_control_case_bound(id)) << o.CommandName();
      return;
    }
    EXPECT_TRUE(command->handler) << o.CommandName();
  } else if (o.kind == kPanelHostKind) {
    std::vector<uint8_t> record;
    o.write_record(record);
    ASSERT_EQ(record.size(), 258u);
    const std::string source = counted_text(record.data() + kPanelDataSourceAt, 64);
    // The toolbox's list host is the one rectangle without a source.
    if (!source.empty()) {
      EXPECT_GE(ds_name_to_id(source.c_str()), 0) << source;
    }
  }
}

TEST(ShippedPalettes, EveryPaletteReadsWholeAndItsControlsNameWhatTheProgramHas) {
  wire_application();
  const std::vector<ShippedPalette> palettes = shipped_palettes();
  std::vector<int16_t> ids;
  for (const ShippedPalette& shipped : palettes) {
    SCOPED_TRACE("palette " + std::to_string(ids.size() + 1) + " in the file");
    Result<std::unique_ptr<compiled_palette>> read = read_compiled_palette(shipped.bytes);
    ASSERT_TRUE(read.ok()) << read.status().detail;
    const compiled_palette& p = *read.value();
    ids.push_back(p.header.id);
    const std::vector<uint8_t> packed = pack_compiled_palette(p);
    const auto differ =
        std::mismatch(packed.begin(), packed.end(), shipped.bytes.begin(), shipped.bytes.end());
    EXPECT_TRUE(differ.first == packed.end() && differ.second == shipped.bytes.end())
        << "written back, the palette differs from byte " << (differ.first - packed.begin())
        << " of " << shipped.bytes.size();
    for (const auto& o : p.objects) check_object(*o);
    for (const auto& state : p.states)
      for (const auto& o : state->objects) check_object(*o);
  }
  // The toolbox, the property bar, the colours, the brushes, the layers, the
  // two portfolios, the script list, the papers, gradients, patterns and
  // weaves and the auto-painting controls, in the file's order.
  EXPECT_EQ(ids, (std::vector<int16_t>{1, 3, 6, 7, 9, 33, 34, 32, 35, 36, 37, 38, 40, 39}));
}

}  // namespace
