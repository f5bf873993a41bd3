#include "platform/file_dialog.h"

#include <deque>

namespace bw::platform {

namespace {

struct FileDialogState {
  FileDialogFunction dialog = nullptr;
  std::deque<std::optional<FileDialogReply>> answers;
  FileDialogRequest last;
};

FileDialogState& State() {
  static FileDialogState state;
  return state;
}

}  // namespace

void SetFileDialog(FileDialogFunction dialog) {
  State().dialog = dialog;
}

FileDialogOutcome RunFileDialog(const FileDialogRequest& request, FileDialogReply* reply) {
  FileDialogState& s = State();
  FileDialogReply ignored;
  if (reply == nullptr) reply = &ignored;
  if (s.dialog != nullptr) return s.dialog(request, reply);
  if (s.answers.empty()) return FileDialogOutcome::kUnavailable;
  const std::optional<FileDialogReply> answer = s.answers.front();
  s.answers.pop_front();
  s.last = request;
  if (!answer || answer->paths.empty()) return FileDialogOutcome::kCancelled;
  *reply = *answer;
  return FileDialogOutcome::kChosen;
}

void ScriptFileDialogAnswer(std::optional<FileDialogReply> answer) {
  State().answers.push_back(std::move(answer));
}

const FileDialogRequest& LastScriptedFileDialog() {
  return State().last;
}

void reset_file_dialogs_for_tests() {
  State() = FileDialogState{};
}

}  // namespace bw::platform
