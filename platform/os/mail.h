// Handing a file to the user's e-mail program as the attachment of a new
// message.
#pragma once

#include <string>
#include <vector>

namespace bw::platform {

// The desktop's mail launcher, found on PATH.
inline constexpr const char kDefaultMailLauncher[] = "xdg-email";

// Runs `program` (a name looked up on PATH, or a path) with the arguments
// "--attach" and `path`, straight from an argument vector (no shell sees
// the path), and waits for it. 0 when it ran and exited with status 0;
// ENOENT when there is no such program; ECHILD when it failed or was
// stopped by a signal; otherwise the errno of the failed start. The file
// must stay until the mail program has read it, which can be after the
// launcher has returned.
int AttachFileToNewMail(const std::string& program, const std::string& path);

// While recording (headless runs, tests) no program is started: each call
// appends its argument vector to the record and answers `answer`.
// Switching recording on or off empties the record.
void set_mail_recording(bool on, int answer = 0);
const std::vector<std::vector<std::string>>& recorded_mail_commands();

}  // namespace bw::platform
