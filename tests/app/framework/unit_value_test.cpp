#include "app/framework/UnitValue.h"

#include <gtest/gtest.h>

#include <vector>

namespace db = Quarn::Brushwerk::DataBinding;
namespace ut = Quarn::Brushwerk::Utility;

namespace {

TEST(UnitValue, ResolvesToTheLargerPartAndUnsetWithout) {
  ut::UnitValue<int32_t> none;
  EXPECT_EQ(none.Resolve(), ut::kUnsetLength);
  EXPECT_EQ(none.GetMinimum(), ut::kUnsetLength);

  ut::UnitValue<int32_t> v(50);
  EXPECT_EQ(v.Resolve(), 50);
  v.SetMinimum(200);
  EXPECT_EQ(v.Resolve(), 200);
  v.Set(300);
  EXPECT_EQ(v.Resolve(), 300);

  ut::UnitValue<int32_t> copy;
  copy = v;
  v.Set(1);
  EXPECT_EQ(copy.Resolve(), 300) << "assignment copies the parts";
}

class Count : public db::IDataListener {
 public:
  void OnDataChanged(db::IDataSource*) override { ++calls; }
  int calls = 0;
};

TEST(UnitValue, SourceOfLengthsComparesResolvedLengths) {
  db::TypedDataSource<ut::UnitValue<int32_t>> src(ut::UnitValue<int32_t>(100));
  Count c;
  src.AddListener(&c, false);
  ut::UnitValue<int32_t> sameLength(10);
  sameLength.SetMinimum(100);
  src.SetValue(sameLength);
  EXPECT_EQ(c.calls, 0);
  src.SetValue(ut::UnitValue<int32_t>(101));
  EXPECT_EQ(c.calls, 1);
  EXPECT_EQ(src.GetValue().Resolve(), 101);
}

}  // namespace
