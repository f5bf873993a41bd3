// One HTTP form upload: a POST of a prepared body, answered with the
// response's status and where it redirects to. Redirects are never followed
// here: the caller decides whether the next address may have the body.
//
// Only "http" and "https" addresses are used; an https peer's certificate
// and name are checked against the system's certificate store. A send gives
// up after 10 s without a connection or 30 s in all, and at once when the
// caller's cancel flag is set. Any thread; no state is shared between sends.
#pragma once

#include <atomic>
#include <string>

namespace bw::platform {

struct FormPostReply {
  bool answered = false;  // a response came back
  long status = 0;        // its HTTP status
  std::string redirect;   // the absolute address it redirects to; empty: none
  std::string error;      // why nothing came back
};

FormPostReply PostFormBody(const std::string& url, const std::string& content_type,
                           const std::string& user_agent, const std::string& body,
                           const std::atomic<bool>* cancel = nullptr);

// An address's scheme (lower case), host (lower case, without brackets) and
// port (the scheme's own when none is written).
struct UrlOrigin {
  std::string scheme;
  std::string host;
  long port = 0;
  bool operator==(const UrlOrigin&) const = default;
};
// False when `url` is no absolute http or https address.
bool ParseUrlOrigin(const std::string& url, UrlOrigin* origin);
// True for "localhost" and addresses of the loopback networks (127/8, ::1).
bool IsLoopbackHost(const std::string& host);

// Tests: from the next call on, the transfer library (loaded by the first
// address parsed or form sent) is looked for under `name` (empty: the usual
// one). Without it no address parses and a send answers why.
void SetTransferLibraryNameForTests(const std::string& name);

}  // namespace bw::platform
