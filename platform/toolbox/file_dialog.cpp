#include "platform/toolbox/file_dialog.h"

#include <deque>

namespace bw::platform {

namespace {

struct FileDialogState {
  FileDialogFunction dialog = nullptr;
  FileDialogSheetFunction sheet = nullptr;
  std::deque<std::optional<FileDialogReply>> answers;
  FileDialogRequest last;
};

FileDialogState& FileDialogs() {
  static FileDialogState state;
  return state;
}

}  // namespace

void SetFileDialog(FileDialogFunction dialog) {
  FileDialogs().dialog = dialog;
}

FileDialogOutcome RunFileDialog(const FileDialogRequest& request, FileDialogReply* reply) {
  FileDialogState& s = FileDialogs();
  FileDialogReply ignored;
  if (reply == nullptr) reply = &ignored;
  // An answer a script queued comes before any dialog: a run that plays
  // its answers never waits on a dialog nobody sees.
  if (s.answers.empty())
    return s.dialog != nullptr ? s.dialog(request, reply) : FileDialogOutcome::kUnavailable;
  const std::optional<FileDialogReply> answer = s.answers.front();
  s.answers.pop_front();
  s.last = request;
  if (answer && request.selection_changed)
    for (const std::string& path : answer->selections) request.selection_changed(path);
  if (answer && answer->custom_button >= 0) {
    const auto button = size_t(answer->custom_button);
    if (button < request.custom_buttons.size() && request.custom_button_hit &&
        request.custom_button_hit(button))
      return FileDialogOutcome::kCancelled;
  }
  if (!answer || answer->paths.empty()) return FileDialogOutcome::kCancelled;
  *reply = *answer;
  return FileDialogOutcome::kChosen;
}

bool FileDialogCanAnswer() {
  const FileDialogState& s = FileDialogs();
  return s.dialog != nullptr || !s.answers.empty();
}

void SetFileDialogSheet(FileDialogSheetFunction sheet) {
  FileDialogs().sheet = sheet;
}

void RunFileDialogSheet(const FileDialogRequest& request, FileDialogSheetDone done) {
  if (FileDialogs().sheet != nullptr) {
    FileDialogs().sheet(request, std::move(done));
    return;
  }
  FileDialogReply reply;
  const FileDialogOutcome outcome = RunFileDialog(request, &reply);
  if (done) done(outcome, reply);
}

int16_t ChosenItem(const FileDialogRequest& request, const FileDialogReply& reply, size_t index) {
  if (index < reply.choices.size()) return reply.choices[index];
  if (!reply.choices.empty() || index >= request.choices.size()) return -1;
  // The short form answers the first pop-up of the chosen type.
  const uint32_t chosen = reply.type != 0 ? reply.type : request.selected_type;
  for (size_t i = 0; i < request.choices.size(); ++i)
    if (request.choices[i].type == chosen) return i == index ? reply.choice : int16_t(-1);
  return -1;
}

void ScriptFileDialogAnswer(std::optional<FileDialogReply> answer) {
  FileDialogs().answers.push_back(std::move(answer));
}

const FileDialogRequest& LastScriptedFileDialog() {
  return FileDialogs().last;
}

void reset_file_dialogs_for_tests() {
  FileDialogs() = FileDialogState{};
}

}  // namespace bw::platform
