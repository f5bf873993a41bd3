#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/document/layers/LayerScripts.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/scriptcore/FieldDescriptions.h"
#include "app/scripts/scripts_wiring.h"
#include "app/services/StringTables.h"
#include "platform/os/seams.h"
#include "support/script_engine.h"

using namespace bw::scriptcore;

namespace {

struct Reported {
  FieldDescriptionItem item;
  int16_t number;
};

class FieldDescriptions : public ::testing::Test {
 protected:
  void SetUp() override {
    // The one label of the string tables: 70 characters.
    ASSERT_TRUE(GetStringTables().ReadText(R"(<s><category key="Str#"><string key="24_7" value=")" +
                                               std::string(70, 'L') + R"("/></category></s>)",
                                           false, false));
    bwtest::InstallScriptEngine();
    reported.clear();
    set_field_describer([this](const FieldDescriptionItem& item, int16_t n) {
      reported.push_back({item, n});
    });
    set_describe_depth(0);
    set_describe_depth_wanted(0, true);
  }
  void TearDown() override { bw::seams::install(DocumentScriptServices{}); }
  std::vector<Reported> reported;
};

TEST_F(FieldDescriptions, ItemsCarryTheirLabelLimitsAndNumber) {
  describe_integer16(7, 40, -5, 5);
  describe_fixed_step(249, 44, 0, 65536, 655, 2);
  ASSERT_EQ(reported.size(), 2u);
  const FieldDescriptionItem& a = reported[0].item;
  EXPECT_EQ(a.label[0], 63);  // a 70-character label is cut
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(a.label + 1), 63), std::string(63, 'L'));
  EXPECT_EQ(a.kind, kFieldKindInteger16);
  EXPECT_EQ(a.position, 40);
  EXPECT_EQ(a.size, 2);
  EXPECT_EQ(a.minimum, -5);
  EXPECT_EQ(a.maximum, 5);
  EXPECT_EQ(reported[0].number, 0);
  const FieldDescriptionItem& b = reported[1].item;
  EXPECT_EQ(b.label[0], 0);  // no such entry: no label
  EXPECT_EQ(b.size, 4);
  EXPECT_EQ(b.step, 655);
  EXPECT_EQ(b.label_number, 2);
  EXPECT_EQ(reported[1].number, 1);
  EXPECT_EQ(described_field_count(), 2);
}

TEST_F(FieldDescriptions, CallbackCounterAndDepthMask) {
  set_field_describer(nullptr);
  describe_boolean16(1, 0);
  EXPECT_EQ(described_field_count(), 1);  // only the counter moves
  set_field_describer([this](const FieldDescriptionItem& item, int16_t n) {
    reported.push_back({item, n});
  });
  set_describe_depth(1);  // not wanted
  describe_boolean16(1, 0);
  EXPECT_TRUE(reported.empty());
  EXPECT_EQ(described_field_count(), 1);
  set_describe_depth_wanted(1, true);
  describe_parameter_record(4, 100, true, true, false);
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0].number, 1);
  EXPECT_EQ(reported[0].item.depth, 1);
  EXPECT_EQ(reported[0].item.size, 12);
  EXPECT_EQ(reported[0].item.options, 1);
}

TEST_F(FieldDescriptions, DateTimeRecordDescribesSevenIntegers) {
  describe_date_time_fields(20);
  ASSERT_EQ(reported.size(), 7u);
  const int32_t limits[7][2] = {{1904, 2040}, {1, 12}, {1, 31}, {0, 23}, {0, 59}, {0, 59}, {1, 7}};
  for (size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(reported[i].item.kind, kFieldKindInteger16);
    EXPECT_EQ(reported[i].item.position, 20 + 2 * static_cast<int32_t>(i));
    EXPECT_EQ(reported[i].item.minimum, limits[i][0]);
    EXPECT_EQ(reported[i].item.maximum, limits[i][1]);
    EXPECT_EQ(reported[i].item.label_entry, 800 + static_cast<int32_t>(i));
  }
}

// The fields the commands' describe entries report become their items.
TEST_F(FieldDescriptions, DocumentFieldsBecomeTheirItems) {
  struct Case {
    int16_t kind;
    int16_t expected_kind;
    int32_t size;
  };
  for (const Case& k : std::vector<Case>{{kFieldBoolean8, kFieldKindBoolean8, 1},
                                         {kFieldBoolean16, kFieldKindBoolean16, 2},
                                         {kFieldMenuItem, kFieldKindMenuItem, 2},
                                         {kFieldInteger16, kFieldKindInteger16, 2},
                                         {kFieldFixedStep, kFieldKindFixedStep, 4},
                                         {kFieldString, kFieldKindPString, 12},
                                         {kFieldKindExtended, kFieldKindExtended, 12}}) {
    reported.clear();
    ScriptFieldDescription f;
    f.kind = k.kind;
    f.label = 7;
    f.position = 30;
    f.size = 12;
    f.menu_id = 132;
    f.item_count = 5;
    f.minimum = -1;
    f.maximum = 9;
    f.step = 3;
    f.display_code = 4;
    describe_document_field(f);
    ASSERT_EQ(reported.size(), 1u) << k.kind;
    const FieldDescriptionItem& item = reported[0].item;
    EXPECT_EQ(item.kind, k.expected_kind);
    EXPECT_EQ(item.position, 30);
    EXPECT_EQ(item.size, k.size);
    if (k.kind == kFieldMenuItem) {
      EXPECT_EQ(item.resource_id, 132);
      EXPECT_EQ(item.item_count, 5);
    } else {
      EXPECT_EQ(item.label[0], 63);
    }
    if (k.kind == kFieldFixedStep) {
      EXPECT_EQ(item.step, 3);
      EXPECT_EQ(item.label_number, 4);
    }
  }
}

}  // namespace
