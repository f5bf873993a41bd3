// A reader's answer as the open command takes it: the document, or null
// after its reason is reported once (shown, or kept by an open
// FailureScope), so that a test sees what the user would read. A cancelled
// read says nothing, as the open says nothing for it.
#pragma once

#include "app/services/Status.h"

class canvas;

namespace bwtest {

inline canvas* ShownOnFailure(const Result<canvas*>& read) {
  if (!read.ok() && read.status().code != kVXErrUserCancelled) report_failure(read.status());
  return read.value_or(nullptr);
}

}  // namespace bwtest
