#include "app/menus/CommandEnablers.h"

#include <string>
#include <utility>

#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/menus/CommandConditionTable.h"
#include "app/menus/CommandTable.h"
#include "app/services/StringTables.h"
#include "platform/toolbox/menus.h"

namespace Quarn::Brushwerk::Menus {
namespace {

// Conditions the condition table does not name.
constexpr int16_t kConditionNever = 13;
constexpr int16_t kConditionLookCurrent = 181;

constexpr EnableRule kDocumentOpen{.needs = {kConditionPictureOpen}};
constexpr EnableRule kDocumentChanged{.needs = {kConditionPictureChanged}};
constexpr EnableRule kCopy{.needs = {kConditionSelectionOrLayer},
                           .not1 = {kConditionSeveralLayersSelected, kConditionTransformTool}};
constexpr EnableRule kPaste{.needs = {kConditionPictureOpen, kConditionClipboardHoldsSomething},
                            .not1 = {kConditionTransformTool}};
constexpr EnableRule kCapture{
    .needs = {kConditionPictureOpen, kConditionSelectionActive, kConditionSelectionFloating},
    .not1 = {kConditionTransformTool}};
constexpr EnableRule kFloat{.needs = {kConditionSelectionOnOneLayer},
                            .not1 = {kConditionTransformTool}};
constexpr EnableRule kLayerMask{.not1 = {kConditionLayerHasNoMask}};
constexpr EnableRule kTransform{.needs = {kConditionPictureOpen, kConditionSelectedLayersUnlocked,
                                          kConditionSelectedLayersAlike},
                                .not1 = {kConditionChannelNotCanvas}};
constexpr EnableRule kTransformPending{
    .needs = {kConditionPictureOpen, kConditionTransformPending}};
constexpr EnableRule kMovie{.needs = {kConditionPictureOpen, kConditionPictureInFrameStack},
                            .not1 = {kConditionNever}};
constexpr EnableRule kLook{.needs = {kConditionLookCurrent}};

bool current_layer_floats() {
  const canvas* P = get_current_picture();
  const cruiser* L = P != nullptr ? P->current_floater : nullptr;
  return L == nullptr || (L->kind != kFloaterWaterColour && L->kind != kFloaterLiquidInk);
}

// The table's shared enabler classes by number; the classes not listed
// here are given their enablers by the areas that own their records.
struct SharedClass {
  int8_t enabler_class;
  SharedEnabler enabler;
};
constexpr SharedClass kSharedClasses[] = {
    {1, &EnableWhenDocumentOpen},
    {5, &EnableMovieCommand},
    {7, &EnableTransformCommand},
    {8, &EnableCapture},
    {12, &EnableWhenDocumentOpenForOutput},
    {13, &EnableLayerMaskCommand},
    {14, &EnableFloat},
    {17, &EnablePaste},
    {18, &EnableCopy},
    {23, &EnableLookCommand},
    {28, &EnableWhenTransformPending},
};

// Records with an enabler of their own that is a shared one.
struct SharedByKey {
  const char* key;
  SharedEnabler enabler;
};
constexpr SharedByKey kSharedByKey[] = {
    {"MenuFile|Save", &EnableWhenDocumentChanged},
};

}  // namespace

bool rule_allows(const EnableRule& rule, ConditionAnswer answer) {
  for (int16_t c : rule.needs.view())
    if (answer(c) == kConditionFails) return false;
  for (int16_t c : rule.not_.view())
    if (answer(c) != kConditionFails) return false;
  for (int16_t c : rule.not1.view())
    if (answer(c) == kConditionHolds) return false;
  return true;
}

bool enabler_may_act(const CommandEnableRecord& record, bool ignores_menus_disabled) {
  if (record.valid == 0) return false;
  return ignores_menus_disabled || !menu_flags().menus_disabled;
}

void apply_enable_rule(CommandEnableRecord& record, const EnableRule& rule) {
  if (!enabler_may_act(record, rule.ignores_menus_disabled)) return;
  if (!rule_allows(rule)) record.enable = false;
}

CommandEnabler rule_enabler(const EnableRule& rule) {
  return [rule](CommandEnableRecord& record) { apply_enable_rule(record, rule); };
}

void EnableWhenDocumentOpen(CommandEnableRecord& record) {
  apply_enable_rule(record, kDocumentOpen);
}
void EnableWhenDocumentOpenForOutput(CommandEnableRecord& record) {
  apply_enable_rule(record, kDocumentOpen);
}
void EnableWhenDocumentChanged(CommandEnableRecord& record) {
  apply_enable_rule(record, kDocumentChanged);
}
void EnableCopy(CommandEnableRecord& record) {
  apply_enable_rule(record, kCopy);
}
void EnablePaste(CommandEnableRecord& record) {
  apply_enable_rule(record, kPaste);
}
void EnableCapture(CommandEnableRecord& record) {
  apply_enable_rule(record, kCapture);
}
void EnableFloat(CommandEnableRecord& record) {
  if (!enabler_may_act(record)) return;
  if (!rule_allows(kFloat) || !current_layer_floats()) record.enable = false;
}
void EnableLayerMaskCommand(CommandEnableRecord& record) {
  apply_enable_rule(record, kLayerMask);
}
void EnableTransformCommand(CommandEnableRecord& record) {
  apply_enable_rule(record, kTransform);
}
void EnableWhenTransformPending(CommandEnableRecord& record) {
  apply_enable_rule(record, kTransformPending);
}
void EnableMovieCommand(CommandEnableRecord& record) {
  apply_enable_rule(record, kMovie);
}
void EnableLookCommand(CommandEnableRecord& record) {
  apply_enable_rule(record, kLook);
}

SharedEnabler shared_enabler_for_class(int8_t enabler_class) {
  for (const SharedClass& s : kSharedClasses)
    if (s.enabler_class == enabler_class) return s.enabler;
  return nullptr;
}

void register_shared_enablers() {
  for (const CommandRecord* r : command_records()) {
    const SharedEnabler enabler = shared_enabler_for_class(r->enabler_class);
    if (enabler == nullptr) continue;
    register_command(r->key, CommandHandler(), enabler);
  }
  for (const SharedByKey& s : kSharedByKey) register_command(s.key, CommandHandler(), s.enabler);
}

void set_record_item_text(const CommandEnableRecord& record, const std::wstring& text) {
  // The enabling test's scratch item keeps its blank text.
  if (record.menu_id == kScratchMenuId || record.item <= 0) return;
  bw::platform::MenuRef menu = bw::platform::GetMenuHandle(record.menu_id);
  if (menu == nullptr) return;
  unsigned char pascal[256];
  wide_to_pascal_string(pascal, text);
  bw::platform::SetMenuItemText(menu, uint16_t(record.item),
                                std::string(reinterpret_cast<const char*>(pascal + 1), pascal[0]));
}

}  // namespace Quarn::Brushwerk::Menus
