// Running a script text of the system's scripting component. This system has
// no such component: every call answers kParamErr (-50), the status of a
// missing component, and leaves the result text as it was. What the
// scripts did elsewhere is done in-process here: the workspace archives
// through libarchive (app/workspace/WorkspaceArchive.h), a picture sent by
// e-mail through the mail program (platform/os/mail.h).
#pragma once

#include <cstdint>
#include <string>

// The status of compiling and running `script`: 0, or the component's
// error. `result` (may be null) would receive a text result without its
// quotes; it is left unchanged whenever the status is not 0.
int16_t RunAppleScript(const std::string& script, std::string* result);
