// Web addresses: checking their form and opening them with the user's
// preferred application.
#pragma once

#include <string>
#include <vector>

namespace bw::platform {

// True when `url` is an absolute URL: a scheme (a letter, then letters,
// digits, "+", "-" or "."), ":", and only characters a URL may carry
// unescaped, with every "%" followed by two hexadecimal digits. Spaces,
// control characters and bytes above 0x7F are refused.
bool IsWellFormedURL(const std::string& url);

// The file:// URL of an absolute path: letters, digits, "-", ".", "_", "~"
// and "/" as they are, every other byte (spaces, UTF-8, NUL) as %XX.
std::string FileURLOfPath(const std::string& path);

// Opens a well-formed URL with the desktop's opener ("xdg-open", found on
// PATH), run directly from an argument vector, never through a shell, and
// detached from this process. 0 when the opener was started, EINVAL for a
// malformed URL, otherwise the errno of the failed start (ENOENT when no
// opener is installed). Whether the opener then finds an application is
// not waited for.
int OpenURLWithDefaultApplication(const std::string& url);

// While recording (headless runs, tests), OpenURLWithDefaultApplication
// starts no opener: a well-formed URL is appended to the record and
// reported as opened. Switching recording on or off empties the record.
void set_url_recording(bool on);
const std::vector<std::string>& recorded_urls();

}  // namespace bw::platform
