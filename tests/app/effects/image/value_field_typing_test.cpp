// Typing into a value field of a live effect dialog, key by key as the
// dialog window passes the keys: the field shows what has been typed so
// far, though each key makes the dialog show its settings again.

#include <gtest/gtest.h>

#include <string>

#include "app/effects/image/Distress.h"
#include "app/effects/image/Serigraphy.h"
#include "app/effects/image/Sketch.h"
#include "app/effects/image/Woodcut.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/modal_dialog.h"
#include "stylise_fixture.h"

namespace value_field_typing_test {
namespace {

namespace bp = bw::platform;

struct TypingCase {
  const char* name;
  Status (*run)(bool interactive);
  int16_t field;
};

const TypingCase kCases[] = {
    {"woodcut", &fximage::run_woodcut, 9},
    {"sketch", &fximage::run_sketch, 4},
    {"serigraphy", &fximage::run_spot_color, 4},
    {"distress", &fximage::run_distress, 4},
};

class ValueFieldTyping : public stylise_test::StyliseDocument {
 protected:
  void TearDown() override {
    bp::SetModalDialogRunner(nullptr);
    StyliseDocument::TearDown();
  }
};

int16_t g_field = 0;
std::string g_seen;

bp::ModalDialogResult type_into_field(bp::ModalDialog& d) {
  bp::DialogItem* field = d.Find(g_field);
  if (field == nullptr || field->kind != bp::DialogItemKind::kEditText)
    return bp::ModalDialogResult::kCancelled;
  d.focus = g_field;
  field->select_text = true;
  for (const char c : std::string("12.5")) {
    bp::EventRecord key;
    key.what = bp::kKeyDownEvent;
    key.message = uint8_t(c);
    const int16_t hit = bp::HandleDialogKey(d, key);
    EXPECT_EQ(hit, g_field);
    EXPECT_EQ(bp::ApplyDialogHit(d, hit), bp::DialogHitOutcome::kContinue);
  }
  g_seen = d.Find(g_field)->text;
  return bp::ModalDialogResult::kCancelled;
}

TEST_F(ValueFieldTyping, EveryKeyTypedStaysInTheField) {
  for (const TypingCase& c : kCases) {
    g_field = c.field;
    g_seen = "(not run)";
    bp::SetModalDialogRunner(&type_into_field);
    EXPECT_TRUE(c.run(true).cancelled()) << c.name;
    EXPECT_EQ(g_seen, "12.5") << c.name;
  }
}

}  // namespace
}  // namespace value_field_typing_test
