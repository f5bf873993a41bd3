// The shipped layouts of the application dialogs, run modally without a
// window system: keys posted before the run answer them, and "user edits"
// arrive as an event that the test's router turns into writes of the bound
// sources while the dialog is up. Preferences live in a folder of the
// test's own.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include "app/databinding/DataSource.h"
#include "app/databinding/DataSourceRegistry.h"
#include "app/framework/ObjectFactory.h"
#include "app/framework/framework_wiring.h"
#include "app/framework/mac/frameworkmac_wiring.h"
#include "app/framework/widgets/MaskedEdit.h"
#include "app/framework/widgets/frameworkwidgets_wiring.h"
#include "app/windows/windows_wiring.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/modal_dialog.h"
#include "support/temp_preferences.h"
#include "support/test_env.h"

namespace views_dialog_test_support {

// A text field without a window system: it keeps its text, so the dialog
// sees the source bound and puts it back on cancel.
class HeadlessField : public Quarn::Brushwerk::Framework::MaskedEdit {
 public:
  using MaskedEdit::MaskedEdit;
  void SetText(const std::wstring& text) override { text_ = text; }
  std::wstring GetText() override { return text_; }
  bool Fits(const std::wstring&) override { return true; }

 private:
  std::wstring text_;
};

// The widget of a loaded layout bound to the source `name` (depth first), as
// W; null when there is none.
template <typename W>
W* FindBound(Quarn::Brushwerk::Framework::IFrameworkObject* object, const std::string& name) {
  auto* widget = dynamic_cast<W*>(object);
  auto* bound = dynamic_cast<Quarn::Brushwerk::Framework::Object*>(object);
  if (widget != nullptr && bound != nullptr && bound->GetDataSourceName() == name) return widget;
  for (Quarn::Brushwerk::Framework::IFrameworkObject* child : object->GetChildren())
    if (W* found = FindBound<W>(child, name)) return found;
  return nullptr;
}

class DialogFixture : public ::testing::Test {
 protected:
  explicit DialogFixture(const std::string& prefs) : prefs_(prefs) {}
  void SetUp() override {
    setenv("BRUSHWERK_RESOURCES", bwtest::SourceResources().c_str(), 1);
    install_framework_services();
    install_frameworkwidgets_services();
    install_windows_services();
    static Quarn::Brushwerk::Framework::ObjectCreator<HeadlessField> field_creator;
    Quarn::Brushwerk::Framework::RegisterObjectCreator("masked-edit", &field_creator);
    bw::platform::reset_events_for_tests();
    bw::platform::reset_modal_dialogs_for_tests();
    Edits() = nullptr;
    bw::platform::SetModalOtherEventRouter(
        [](const bw::platform::EventRecord&, bw::platform::WindowRef) {
          if (Edits()) Edits()();
        });
  }
  void TearDown() override {
    bw::platform::reset_events_for_tests();
    bw::platform::reset_modal_dialogs_for_tests();
    Edits() = nullptr;
  }

  static void PostKey(uint8_t character) {
    bw::platform::EventRecord key;
    key.what = bw::platform::kKeyDownEvent;
    key.message = character;
    bw::platform::PostEvent(key);
  }
  static void Ok() { PostKey(13); }
  static void Cancel() { PostKey(27); }
  // While the next dialog runs: `edits` before the key that ends it.
  static void EditThen(std::function<void()> edits, uint8_t key) {
    Edits() = std::move(edits);
    bw::platform::EventRecord other;
    other.what = bw::platform::kOSEvent;
    bw::platform::PostEvent(other);
    PostKey(key);
  }
  // The registered source of that name, as type T (null when absent).
  template <typename T>
  static Quarn::Brushwerk::DataBinding::DataSource<T>* Source(const std::string& name) {
    namespace db = Quarn::Brushwerk::DataBinding;
    return dynamic_cast<db::DataSource<T>*>(db::GetDataSourceCollection()->Find(name));
  }

  bwtest::TempPreferences prefs_;

 private:
  static std::function<void()>& Edits() {
    static std::function<void()> edits;
    return edits;
  }
};

}  // namespace views_dialog_test_support
