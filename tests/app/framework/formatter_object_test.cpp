#include "app/framework/FormatterObject.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "app/databinding/DataSource.h"
#include "app/databinding/SharedNames.h"

namespace db = Quarn::Brushwerk::DataBinding;
namespace fw = Quarn::Brushwerk::Framework;

namespace formattertest {

// A widget's listener part: counts the re-renders the formatter asks for.
class Owner : public db::IDataListener {
 public:
  void OnDataChanged(db::IDataSource*) override { ++renders; }
  int renders = 0;
};

fw::FormatterObject& Read(fw::FormatterObject& object, std::map<std::string, std::string> a) {
  object.ReadFormatterAttributes(a);
  return object;
}

TEST(FormatterObject, ChoosesItsSourceByFormatUnlessOneIsNamed) {
  struct Case {
    std::map<std::string, std::string> attributes;
    const std::string& source;
  } cases[] = {{{}, db::kDefaultStringFormatterSource},
               {{{"format", "float"}}, db::kDefaultFloatFormatterSource},
               {{{"format", "Float"}}, db::kDefaultStringFormatterSource},
               {{{"format", "percent"}, {"format-source", "own"}}, "own"}};
  for (const Case& c : cases) {
    fw::FormatterObject object;
    EXPECT_EQ(Read(object, c.attributes).GetFormatSourceName(), c.source);
  }
}

TEST(FormatterObject, HandsLimitsToANumericFormatterOnly) {
  fw::FloatDataFormatter numeric;
  db::DataSource<fw::IDataFormatter*> source("formatter-test-numeric", &numeric, false);
  fw::FormatterObject object;
  Owner owner;
  Read(object, {{"format-source", "formatter-test-numeric"},
                {"min", "0"},
                {"max", "100"},
                {"precision", "2.9"}})
      .ConnectFormatter(&owner);
  EXPECT_EQ(numeric.GetMinimum(), 0.0f);
  EXPECT_EQ(numeric.GetMaximum(), 100.0f);
  EXPECT_EQ(numeric.GetPrecision(), 2);
  EXPECT_EQ(object.GetNumericalFormatter(), &numeric);

  fw::StringDataFormatter text;
  db::DataSource<fw::IDataFormatter*> textSource("formatter-test-text", &text, false);
  fw::FormatterObject plain;
  Read(plain, {{"format-source", "formatter-test-text"}, {"min", "5"}}).ConnectFormatter(&owner);
  EXPECT_EQ(plain.GetNumericalFormatter(), nullptr);
}

TEST(FormatterObject, AnEmptySourceFormatsNothingUntilAFormatterArrives) {
  db::DataSource<fw::IDataFormatter*> source("formatter-test-late", nullptr, false);
  db::DataSource<std::wstring> value("formatter-test-value", L"shown", false);
  fw::FormatterObject object;
  Owner owner;
  Read(object, {{"format-source", "formatter-test-late"}}).ConnectFormatter(&owner);
  EXPECT_EQ(object.Format(&value), L"");
  const int before = owner.renders;
  fw::StringDataFormatter text;
  source.SetValue(&text);
  EXPECT_EQ(owner.renders, before + 1);
  EXPECT_EQ(object.Format(&value), L"shown");
}

}  // namespace formattertest
