// The colour decisions a reader makes for the document it read: the file's
// RGB profile (or none) decides the document's profile, asking the user when
// the open may ask and the settings say so; CMYK rows are matched into the
// document's profile through the file's CMYK profile or the default one.
// Without colour management in the process both leave the pixels as read.
//
// A placed file (the colour decisions made for the current picture) is
// decided against the current picture's profile. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/services/Status.h"

class canvas;
class CMYKImportConverter;

// Success, or the user's cancel (kVXErrUserCancelled): the reader then
// abandons the open without a message.
Status resolve_read_profile(canvas* document, const void* bytes, size_t size, const char* path,
                            bool cm_current_picture, bool interactive);

// One read's CMYK matching.
class CMYKRowMatcher {
 public:
  CMYKRowMatcher() = default;
  ~CMYKRowMatcher();
  CMYKRowMatcher(const CMYKRowMatcher&) = delete;
  CMYKRowMatcher& operator=(const CMYKRowMatcher&) = delete;

  // True when the rows will be matched. False (the settings refuse, the
  // profiles cannot be read, no colour management): the reader converts the
  // rows itself, as it always could.
  bool Prepare(canvas* document, const void* bytes, size_t size, const char* path,
               bool cm_current_picture, bool interactive);
  bool Active() const { return converter_ != nullptr; }
  // Words with cyan in bits 24-31, magenta 16-23, yellow 8-15 and black 0-7
  // become RGB words in place, their top byte 0.
  void Convert(uint32_t* row, int32_t width) const;

 private:
  CMYKImportConverter* converter_ = nullptr;
};
