#include "app/framework/widgets/MaskedEdit.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/databinding/DataSource.h"
#include "app/databinding/EventResponder.h"
#include "app/databinding/Formatters.h"
#include "app/databinding/SharedNames.h"

namespace db = Quarn::Brushwerk::DataBinding;
namespace fw = Quarn::Brushwerk::Framework;

namespace {

using Attributes = std::map<std::string, std::string>;
using Key = fw::MaskedEdit::KeyAction;

// A field whose native text is a string and whose font is 6 pixels a
// character.
class FieldEdit : public fw::MaskedEdit {
 public:
  FieldEdit() : MaskedEdit(nullptr) {}
  void SetText(const std::wstring& text) override { text_ = text; }
  std::wstring GetText() override { return text_; }
  bool Fits(const std::wstring& text) override {
    return int64_t(text.size()) * 6 <= Width().Resolve();
  }
  // What the user types replaces the text.
  void Type(const std::wstring& text) {
    text_ = text;
    OnTextEdited();
  }

 private:
  std::wstring text_;
};

class Changes : public db::EventResponder {
 public:
  explicit Changes(const std::string& name) : EventResponder(name) {}
  void HandleEvent(db::IEvent*, db::IEventSender*, db::IEventArguments* arguments) override {
    auto* changed = dynamic_cast<fw::MaskedEdit::ChangedArguments*>(arguments);
    texts.push_back(changed != nullptr ? changed->GetText() : L"?");
  }
  std::vector<std::wstring> texts;
};

std::unique_ptr<FieldEdit> Make(Attributes attributes) {
  auto field = std::make_unique<FieldEdit>();
  field->ReadLayoutAttributes(attributes);
  field->ResolveUnsetBounds();
  field->Create();
  field->ApplyInitialState();
  return field;
}

// A float formatter of the test's own, so that its bounds reach no other
// test through the shared default instance.
class MaskedEditTest : public ::testing::Test {
 protected:
  void SetUp() override { fw::RegisterDefaultFormatterSources(); }
  fw::FloatDataFormatter floats;
  db::DataSource<fw::IDataFormatter*> floatSource{"masked-test-floats", &floats, false};
  fw::PathDataFormatter paths;
  db::DataSource<fw::IDataFormatter*> pathSource{"masked-test-paths", &paths, false};
  Changes changes{"masked-test-changed"};
};

}  // namespace

TEST_F(MaskedEditTest, ANumberIsFilteredClampedShownAgainAndStepped) {
  db::DataSource<int32_t> opacity("masked-test-opacity", 50 << 16, false);
  auto field = Make({{"data-source", "masked-test-opacity"},
                     {"format-source", "masked-test-floats"},
                     {"min", "0"},
                     {"max", "100"},
                     {"step", "10"},
                     {"precision", "0"},
                     {"onChanged", "event-responder:masked-test-changed"}});
  EXPECT_EQ(field->GetText(), L"50");
  struct {
    uint32_t code;
    Key action;
  } keys[] = {{'a', Key::kRefuse}, {'7', Key::kPass}, {'.', Key::kPass},     {8, Key::kPass},
              {127, Key::kPass},   {9, Key::kPass},   {0x10D, Key::kRefuse}, {0x11E, Key::kRefuse}};
  for (const auto& k : keys) EXPECT_EQ(field->FilterKey(k.code), k.action) << k.code;

  changes.texts.clear();
  field->Type(L"250");
  EXPECT_EQ(opacity.GetValue(), 50 << 16);  // not live: nothing yet
  EXPECT_EQ(field->FilterKey(13), Key::kCommitted);
  EXPECT_EQ(opacity.GetValue(), 100 << 16);
  EXPECT_EQ(field->GetText(), L"100");
  EXPECT_EQ(changes.texts, (std::vector<std::wstring>{L"250", L"100"}));
  // The same refused text again stores nothing new but is not left shown.
  field->Type(L"300");
  field->CommitText();
  EXPECT_EQ(field->GetText(), L"100");

  EXPECT_EQ(field->FilterKey(30), Key::kConsumed);
  EXPECT_EQ(opacity.GetValue(), 100 << 16);
  EXPECT_EQ(field->FilterKey(31), Key::kConsumed);
  EXPECT_EQ(opacity.GetValue(), 90 << 16);
  EXPECT_EQ(field->GetText(), L"90");
}

TEST_F(MaskedEditTest, ATextIsWrittenOncePerEditAndLiveFieldsCommitEachEdit) {
  db::DataSource<std::wstring> name("masked-test-name", L"Wet", false);
  auto field = Make({{"data-source", "masked-test-name"}, {"onChanged", "masked-test-changed"}});
  EXPECT_EQ(field->GetText(), L"Wet");
  EXPECT_EQ(changes.texts, (std::vector<std::wstring>{L"Wet"}));  // shown where nothing was
  changes.texts.clear();
  field->Type(L"Dry");
  EXPECT_EQ(name.GetValue(), L"Wet");
  field->FilterKey(3);
  EXPECT_EQ(name.GetValue(), L"Dry");
  EXPECT_EQ(changes.texts, (std::vector<std::wstring>{L"Dry"}));
  field->CommitText();  // the focus leaves: no edit since
  EXPECT_EQ(changes.texts.size(), 1u);
  // Arrows are no steps for a text and go to the field.
  EXPECT_EQ(field->FilterKey(30), Key::kPass);

  // From outside: shown, and the changed event tells of it.
  name.SetValue(L"Oily");
  EXPECT_EQ(field->GetText(), L"Oily");
  EXPECT_EQ(changes.texts.back(), L"Oily");

  db::DataSource<std::wstring> live("masked-test-live", L"", false);
  auto liveField = Make({{"data-source", "masked-test-live"}, {"live", "true"}});
  liveField->Type(L"a");
  EXPECT_EQ(live.GetValue(), L"a");
  liveField->Type(L"ab");
  EXPECT_EQ(live.GetValue(), L"ab");
}

TEST_F(MaskedEditTest, AShortenedPathIsShownButNeverWrittenBack) {
  const std::wstring path = L"/Users/painter/Pictures/landscapes/evening.rif";
  db::DataSource<std::wstring> file("masked-test-file", path, false);
  auto field = Make({{"data-source", "masked-test-file"},
                     {"format-source", "masked-test-paths"},
                     {"clip-path", "true"},
                     {"width", "120"}});
  const std::wstring shown = field->GetText();
  ASSERT_EQ(shown.substr(0, 3), L"...");
  EXPECT_LE(shown.size() * 6, 120u);
  EXPECT_EQ(path.substr(path.size() - (shown.size() - 3)), shown.substr(3));
  // Focus loss, Return and a live edit of nothing change nothing.
  field->CommitText();
  field->FilterKey(13);
  EXPECT_EQ(file.GetValue(), path);
  // A wider field shows more of the path.
  field->Width().Set(600);
  field->OnDataSourceChanged(&file);
  EXPECT_EQ(field->GetText(), path);
}

TEST_F(MaskedEditTest, LimitsReachOnlyNumericFormattersAndBadLimitsAreSkipped) {
  db::DataSource<int32_t> size("masked-test-size", 0, false);
  auto field = Make({{"data-source", "masked-test-size"},
                     {"format-source", "masked-test-floats"},
                     {"min", "1,5"},
                     {"max", " 20"},
                     {"step", "2"},
                     {"precision", "2.9"}});
  EXPECT_EQ(floats.GetStep(), 2.0f);
  EXPECT_EQ(floats.GetPrecision(), 2);
  EXPECT_EQ(floats.GetMaximum(), 0.0f);  // " 20" is not a number: never set
  field->SetRange(-5, 5);
  EXPECT_EQ(floats.GetMinimum(), -5.0f);
  EXPECT_EQ(floats.GetMaximum(), 5.0f);

  // Without "format" and "format-source" the string formatter shows texts,
  // and limits go nowhere.
  db::DataSource<std::wstring> text("masked-test-text", L"x", false);
  auto plain = Make({{"data-source", "masked-test-text"}, {"min", "3"}});
  EXPECT_EQ(plain->GetFormatSourceName(), db::kDefaultStringFormatterSource);
  EXPECT_EQ(plain->GetText(), L"x");
  EXPECT_FALSE(plain->StepUp());
  fw::FormatterObject chooser;
  Attributes both{{"format", "percent"}, {"format-source", "masked-test-floats"}};
  chooser.ReadFormatterAttributes(both);
  EXPECT_EQ(chooser.GetFormatSourceName(), "masked-test-floats");
  Attributes percent{{"format", "percent"}};
  chooser.ReadFormatterAttributes(percent);
  EXPECT_EQ(chooser.GetFormatSourceName(), db::kDefaultPercentFormatterSource);
}

TEST_F(MaskedEditTest, AFormatterArrivingLaterShowsTheValue) {
  db::DataSource<fw::IDataFormatter*> later("masked-test-later", nullptr, false);
  db::DataSource<int32_t> amount("masked-test-amount", 3 << 16, false);
  auto field =
      Make({{"data-source", "masked-test-amount"}, {"format-source", "masked-test-later"}});
  EXPECT_EQ(field->GetText(), L"");
  later.SetValue(&floats);
  EXPECT_EQ(field->GetText(), L"3.0");
}
