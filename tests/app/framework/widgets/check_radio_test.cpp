#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/databinding/DataSource.h"
#include "app/databinding/SharedNames.h"
#include "app/framework/widgets/CheckBox.h"
#include "app/framework/widgets/RadioButton.h"

namespace db = Quarn::Brushwerk::DataBinding;
namespace fw = Quarn::Brushwerk::Framework;

namespace {

using Attributes = std::map<std::string, std::string>;

// A radio button whose native value is a field.
class FieldRadio : public fw::RadioButton {
 public:
  FieldRadio() : RadioButton(nullptr) {}
  void SetChecked(bool checked) override { checked_ = checked; }
  bool IsChecked() override { return checked_; }

 private:
  bool checked_ = false;
};

// Counts the changes of the source it listens to.
class Counter : public db::IDataListener {
 public:
  void OnDataChanged(db::IDataSource*) override { ++changes; }
  int changes = 0;
};

template <typename T>
std::unique_ptr<T> Make(Attributes attributes) {
  auto object = std::make_unique<T>();
  object->ReadLayoutAttributes(attributes);
  object->ResolveUnsetBounds();
  object->Create();
  object->ApplyInitialState();
  return object;
}

class Box : public fw::CheckBox {
 public:
  Box() : CheckBox(nullptr) {}
};

}  // namespace

TEST(CheckRadio, PreferredSizesFollowTheCaptionAndStyle) {
  struct Case {
    const char* caption;
    const char* style;
    int32_t width;
  } cases[] = {{"Wet", "", 150},  {"", "", 20},        {"Wet", "small", 80},
               {"", "small", 20}, {"Wet", "mini", 80}, {"Wet", "toolbox", 150}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.caption) + "/" + c.style);
    Attributes a{{"caption", c.caption}, {"style", c.style}};
    auto box = Make<Box>(a);
    EXPECT_EQ(box->Width().Resolve(), c.width);
    EXPECT_EQ(box->Height().Resolve(), 20);
    auto radio = Make<FieldRadio>(a);
    EXPECT_EQ(radio->Width().Resolve(), c.width);
    EXPECT_EQ(radio->Height().Resolve(), 20);
  }
}

TEST(CheckRadio, TwoClicksRestoreTheSourceAndTellOthersOnceEach) {
  db::DataSource<bool> wet("check-test-wet", true, false);
  Counter other;
  wet.AddListener(&other, false);
  auto box = Make<Box>({{"data-source", "check-test-wet"}});
  EXPECT_TRUE(box->ToggleSource());
  EXPECT_FALSE(wet.GetValue());
  EXPECT_EQ(other.changes, 1);
  EXPECT_TRUE(box->ToggleSource());
  EXPECT_TRUE(wet.GetValue());
  EXPECT_EQ(other.changes, 2);
  wet.RemoveListener(&other);

  // A source of another type takes no write, and no source at all neither.
  db::DataSource<int32_t> size("check-test-size", 7, false);
  auto wrong = Make<Box>({{"data-source", "check-test-size"}});
  EXPECT_FALSE(wrong->ToggleSource());
  EXPECT_EQ(size.GetValue(), 7);
  EXPECT_FALSE(Make<Box>({})->ToggleSource());
}

TEST(CheckRadio, TheEnablingSourceEnablesACheckBoxInsideAModalSession) {
  db::DataSource<bool> allowed("check-test-allowed", false, false);
  auto box = Make<Box>({});
  box->Notify(db::kEventShowModal);
  ASSERT_FALSE(box->IsEnabled());
  allowed.SetValue(true);
  box->OnEnabledSourceChanged(&allowed);
  EXPECT_TRUE(box->IsEnabled());
  allowed.SetValue(false);
  box->OnEnabledSourceChanged(&allowed);
  EXPECT_FALSE(box->IsEnabled());
  // Without a boolean source only the object's rule applies: disabled.
  db::DataSource<int32_t> number("check-test-number", 1, false);
  box->OnEnabledSourceChanged(&number);
  EXPECT_FALSE(box->IsEnabled());
}

TEST(CheckRadio, RadiosOnOneTextSourceFormAGroup) {
  db::DataSource<std::wstring> tool("radio-test-tool", L"", false);
  std::vector<std::unique_ptr<FieldRadio>> radios;
  for (const char* id : {"a", "b", "c", "b", ""})
    radios.push_back(Make<FieldRadio>({{"data-source", "radio-test-tool"}, {"command-id", id}}));
  const auto checked = [&radios] {
    std::string marks;
    for (auto& r : radios) marks += r->IsChecked() ? '1' : '0';
    return marks;
  };
  // The empty "command-id" is checked while the source is empty.
  EXPECT_EQ(checked(), "00001");
  tool.SetValue(L"b");
  EXPECT_EQ(checked(), "01010");
  tool.SetValue(L"z");
  EXPECT_EQ(checked(), "00000");
  tool.SetValue(L"A");
  EXPECT_EQ(checked(), "00000");

  Counter other;
  tool.AddListener(&other, false);
  radios[2]->WriteValueToSource();
  EXPECT_EQ(tool.GetValue(), L"c");
  EXPECT_EQ(checked(), "00100");
  radios[2]->WriteValueToSource();  // already chosen: nobody hears of it
  EXPECT_EQ(other.changes, 1);
  tool.RemoveListener(&other);
}

TEST(CheckRadio, ARadioOnAnotherSourceTypeIsNeverSetAndWritesNothing) {
  db::DataSource<bool> flag("radio-test-flag", true, false);
  auto radio = Make<FieldRadio>({{"data-source", "radio-test-flag"}, {"command-id", "x"}});
  radio->SetChecked(true);
  flag.SetValue(false);
  EXPECT_TRUE(radio->IsChecked());
  radio->WriteValueToSource();
  EXPECT_FALSE(flag.GetValue());
  Make<FieldRadio>({{"command-id", "x"}})->WriteValueToSource();
}
