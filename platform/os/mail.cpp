#include "platform/os/mail.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

extern char** environ;

namespace bw::platform {
namespace mail_detail {

struct MailRecording {
  bool on = false;
  int answer = 0;
  std::vector<std::vector<std::string>> commands;
};
MailRecording& mail_recording() {
  static MailRecording r;
  return r;
}

}  // namespace mail_detail

void set_mail_recording(bool on, int answer) {
  mail_detail::mail_recording() = mail_detail::MailRecording{on, answer, {}};
}

const std::vector<std::vector<std::string>>& recorded_mail_commands() {
  return mail_detail::mail_recording().commands;
}

int AttachFileToNewMail(const std::string& program, const std::string& path) {
  if (program.empty() || path.empty()) return EINVAL;
  mail_detail::MailRecording& recording = mail_detail::mail_recording();
  if (recording.on) {
    recording.commands.push_back({program, "--attach", path});
    return recording.answer;
  }
  std::string name = program;
  std::string option = "--attach";
  std::string file = path;
  char* argv[] = {name.data(), option.data(), file.data(), nullptr};

  posix_spawn_file_actions_t actions;
  if (::posix_spawn_file_actions_init(&actions) != 0) return ENOMEM;
  // The launcher reads nothing from us.
  ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  pid_t child = 0;
  const int started = ::posix_spawnp(&child, name.c_str(), &actions, nullptr, argv, environ);
  ::posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return started;
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return ECHILD;
  }
  // glibc reports a program it could not run as exit status 127.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127) return ENOENT;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : ECHILD;
}

}  // namespace bw::platform
