#include "app/tools/GridPresets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/services/StringTables.h"
#include "app/tools/StrokeLibrary.h"
#include "app/tools/tools_wiring.h"
#include "foundation/TVXResourceMap.h"
#include "foundation/TVXStringUTF8.h"
#include "foundation/VXFile.h"
#include "foundation/VXFlippers.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/endian.h"
#include "platform/toolbox/modal_dialog.h"
#include "support/app_alerts.h"
#include "support/data_source_log.h"
#include "support/test_env.h"

namespace gridpresetstest {

using namespace Quarn::Brushwerk::Tools;
using bw::platform::FourCC;

constexpr uint32_t kType = FourCC("GGPS");
constexpr int16_t kPopup = 441;
constexpr size_t kSize = 56;

struct Observed {
  std::string answer = "Thirds";
  bool cancel = false;
  std::vector<int16_t> cautions;
  int16_t caution_answer = 1;
  int32_t colour = 0x000176BC;  // what the fill callback writes at 20
  std::vector<uint8_t> applied;
};
Observed& seen() {
  static Observed o;
  return o;
}

void Fill(void* block, size_t size) {
  ASSERT_EQ(size, kSize);
  std::memcpy(static_cast<uint8_t*>(block) + 20, &seen().colour, 4);
}
void Apply(const void* data, size_t size) {
  const auto* b = static_cast<const uint8_t*>(data);
  seen().applied.assign(b, b + size);
}

class GridPresetsTest : public ::testing::Test {
 protected:
  bwtest::AppAlerts alerts_{{kAlertReplacePreset}, false};
  bwtest::DataSourceLog sources_;
  int16_t file_ = 0;
  void SetUp() override {
    reset_tools_for_tests();
    InstallResourceFlippers();
    seen() = Observed{};
    const std::string path = (bwtest::FreshDir("presets") / "settings.rsrc").string();
    TVXFileHolder h;
    CreateVXFile(&h);
    TVXStringUTF8 p;
    p.SetUTF8(path.c_str());
    h->SetPath(p, false);
    ASSERT_EQ(CreateResourceFile(h.get(), FourCC("rsrc"), FourCC("QZPC")), kVXNoErr);
    file_ = OpenResFileAtPath(p, kResPermReadWrite, true);
    ASSERT_GT(file_, 0);
    set_stroke_settings_file(file_);
    alerts_.answer_with = [](const bwtest::AppAlerts::Run& run) {
      seen().cautions.push_back(run.id);
      return seen().caution_answer;
    };
    bw::platform::SetModalDialogRunner([](bw::platform::ModalDialog& d) {
      bw::platform::DialogItem* field = d.Find(3);
      if (d.resource_id != kPresetNameDialog || field == nullptr)
        return bw::platform::ModalDialogResult::kUnavailable;
      if (seen().cancel) return bw::platform::ModalDialogResult::kCancelled;
      field->text = seen().answer;
      return bw::platform::ModalDialogResult::kConfirmed;
    });
  }
  void TearDown() override {
    bw::platform::SetModalDialogRunner(nullptr);
    if (file_ > 0) CloseResFile(file_);
    set_stroke_settings_file(0);
    reset_grid_presets_for_tests();
  }
  int32_t Count() { return ResourceMapOf(file_)->CountOf(kType); }
};

TEST_F(GridPresetsTest, SavedPresetIsStoredBigEndianListedChosenAndLoadsBack) {
  std::string name;
  ASSERT_TRUE(save_named_preset(kPopup, kType, kSize, &Fill, &name));
  EXPECT_EQ(name, "Thirds");
  EXPECT_EQ(preset_menu(kPopup).items, std::vector<std::string>{"Thirds"});
  EXPECT_EQ(selected_preset_index(kPopup), 0);
  EXPECT_EQ(sources_.values[kPopup], 0);

  TVXResource* r = nullptr;
  ASSERT_EQ(ResourceMapOf(file_)->GetByIndex(kType, 1, &r, true), kVXNoErr);
  ASSERT_EQ(r->Size(), kSize);
  EXPECT_EQ(bw::platform::LoadBE32(static_cast<const uint8_t*>(r->Data()) + 20), 0x000176BCu);
  r->Release();

  ASSERT_TRUE(load_named_preset(kType, "Thirds", kSize, &Apply));
  ASSERT_EQ(seen().applied.size(), kSize);
  int32_t colour = 0;
  std::memcpy(&colour, seen().applied.data() + 20, 4);
  EXPECT_EQ(colour, 0x000176BC);
  // A missing name, or a preset of another record's size, applies nothing.
  seen().applied.clear();
  EXPECT_FALSE(load_named_preset(kType, "Nothing", kSize, &Apply));
  EXPECT_FALSE(load_named_preset(kType, "Thirds", 62, &Apply));
  EXPECT_TRUE(seen().applied.empty());
}

TEST_F(GridPresetsTest, LongNameIsCutTo31Characters) {
  seen().answer = std::string(40, 'n');
  std::string name;
  ASSERT_TRUE(save_named_preset(kPopup, kType, kSize, &Fill, &name));
  EXPECT_EQ(name, std::string(31, 'n'));
  EXPECT_EQ(preset_menu(kPopup).items, std::vector<std::string>{std::string(31, 'n')});
}

TEST_F(GridPresetsTest, ExistingNameAsksAndTheSecondButtonKeepsTheOldPreset) {
  ASSERT_TRUE(save_named_preset(kPopup, kType, kSize, &Fill, nullptr));
  seen().colour = 0x00E11E2E;
  seen().caution_answer = 2;
  EXPECT_FALSE(save_named_preset(kPopup, kType, kSize, &Fill, nullptr));
  EXPECT_EQ(seen().cautions, std::vector<int16_t>{kAlertReplacePreset});
  EXPECT_EQ(Count(), 1);
  ASSERT_TRUE(load_named_preset(kType, "Thirds", kSize, &Apply));
  int32_t colour = 0;
  std::memcpy(&colour, seen().applied.data() + 20, 4);
  EXPECT_EQ(colour, 0x000176BC);

  seen().caution_answer = 1;
  ASSERT_TRUE(save_named_preset(kPopup, kType, kSize, &Fill, nullptr));
  EXPECT_EQ(Count(), 1);
  ASSERT_TRUE(load_named_preset(kType, "Thirds", kSize, &Apply));
  std::memcpy(&colour, seen().applied.data() + 20, 4);
  EXPECT_EQ(colour, 0x00E11E2E);
}

TEST_F(GridPresetsTest, CancelledOrWithoutSettingsFileSavesNothing) {
  seen().cancel = true;
  EXPECT_FALSE(save_named_preset(kPopup, kType, kSize, &Fill, nullptr));
  EXPECT_EQ(Count(), 0);
  seen().cancel = false;
  set_stroke_settings_file(0);
  EXPECT_FALSE(save_named_preset(kPopup, kType, kSize, &Fill, nullptr));
  set_stroke_settings_file(file_);
  EXPECT_EQ(Count(), 0);
}

TEST_F(GridPresetsTest, DeletingTheLastPresetLeavesAnEmptyPopupAtZero) {
  ASSERT_TRUE(save_named_preset(kPopup, kType, kSize, &Fill, nullptr));
  seen().answer = "Halves";
  ASSERT_TRUE(save_named_preset(kPopup, kType, kSize, &Fill, nullptr));
  EXPECT_EQ(preset_menu(kPopup).items, (std::vector<std::string>{"Thirds", "Halves"}));
  EXPECT_EQ(selected_preset_index(kPopup), 1);
  ASSERT_TRUE(delete_named_preset(kPopup, kType));
  EXPECT_EQ(preset_menu(kPopup).items, std::vector<std::string>{"Thirds"});
  // Nothing chosen: a second delete removes nothing.
  EXPECT_FALSE(delete_named_preset(kPopup, kType));
  choose_preset_item(kPopup, 0);
  ASSERT_TRUE(delete_named_preset(kPopup, kType));
  EXPECT_TRUE(preset_menu(kPopup).items.empty());
  EXPECT_EQ(sources_.values[kPopup], 0);
  EXPECT_EQ(Count(), 0);
}

// A pop-up control bound to the pop-up's id.
struct BoundPopup : Quarn::Brushwerk::DataBinding::PaletteValueObject {
  int16_t ObjectKind() const override { return kPaletteObjectPopup; }
  void SetMenuItems(const std::vector<std::string>& shown) override { items = shown; }
  std::vector<std::string> items;
};

TEST_F(GridPresetsTest, FactoryPresetShowsItsTextAndTheTextAddressesItsStoredName) {
  const std::string stored = "<str t=00100 i=001>";
  GetStringSubstitution()->CacheName(stored, "Golden Thirds");
  BoundPopup popup;
  register_data_source_listener(true, kPopup, &popup);
  seen().answer = stored;
  ASSERT_TRUE(save_named_preset(kPopup, kType, kSize, &Fill, nullptr));
  EXPECT_EQ(popup.items, std::vector<std::string>{"Golden Thirds"});

  // Saving under the shown text replaces the factory preset.
  seen().answer = "Golden Thirds";
  ASSERT_TRUE(save_named_preset(kPopup, kType, kSize, &Fill, nullptr));
  EXPECT_EQ(seen().cautions, std::vector<int16_t>{kAlertReplacePreset});
  EXPECT_EQ(Count(), 1);
  EXPECT_TRUE(load_named_preset(kType, "Golden Thirds", kSize, &Apply));
  ASSERT_TRUE(delete_named_preset(kPopup, kType));
  EXPECT_EQ(Count(), 0);
  EXPECT_TRUE(popup.items.empty());
  register_data_source_listener(false, kPopup, &popup);
}

TEST_F(GridPresetsTest, HeaderItemComesFirstAndShiftsTheChoice) {
  ASSERT_TRUE(save_named_preset(kPopup, kType, kSize, &Fill, nullptr));
  set_preset_menu_header(kType, 2);
  const std::string name = "Thirds";
  rebuild_preset_menu(kPopup, kType, &name);
  ASSERT_EQ(preset_menu(kPopup).items.size(), 2u);
  EXPECT_EQ(preset_menu(kPopup).items[0], localized_system_string(kPresetHeaderTable, 5));
  EXPECT_EQ(selected_preset_index(kPopup), 1);
  EXPECT_EQ(sources_.values[kPopup], 1);
}

}  // namespace gridpresetstest
