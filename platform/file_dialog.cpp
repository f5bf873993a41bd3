#include "platform/file_dialog.h"

#include <deque>

namespace bw::platform {

namespace {

struct FileDialogState {
  FileDialogFunction dialog = nullptr;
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
  FileDialogs().answers.push_back(std::move(answer));
}

const FileDialogRequest& LastScriptedFileDialog() {
  return FileDialogs().last;
}

void reset_file_dialogs_for_tests() {
  FileDialogs() = FileDialogState{};
}

}  // namespace bw::platform
