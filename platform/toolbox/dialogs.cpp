#include "platform/toolbox/dialogs.h"

#include <deque>

namespace bw::platform {

namespace {

struct DialogState {
  ColorPickerFunction picker = nullptr;
  std::deque<std::optional<RGBColor16>> colorAnswers;
  std::string lastColorPrompt;
};

DialogState& State() {
  static DialogState state;
  return state;
}

}  // namespace

void SetColorPicker(ColorPickerFunction picker) {
  State().picker = picker;
}

PickerOutcome PickColor(const std::string& prompt, RGBColor16& colour) {
  DialogState& s = State();
  if (s.picker != nullptr) return s.picker(prompt, colour);
  if (s.colorAnswers.empty()) return PickerOutcome::kUnavailable;
  const std::optional<RGBColor16> answer = s.colorAnswers.front();
  s.colorAnswers.pop_front();
  s.lastColorPrompt = prompt;
  if (!answer) return PickerOutcome::kCancelled;
  colour = *answer;
  return PickerOutcome::kChosen;
}

void ScriptColorPickerAnswer(std::optional<RGBColor16> answer) {
  State().colorAnswers.push_back(answer);
}

const std::string& LastScriptedColorPrompt() {
  return State().lastColorPrompt;
}

void reset_dialogs_for_tests() {
  State() = DialogState{};
}

}  // namespace bw::platform
