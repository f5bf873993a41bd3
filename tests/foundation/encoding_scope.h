// Runs a test with another system encoding and restores Mac Roman after it.
#pragma once

#include "foundation/TextEncoding.h"
#include "platform/os/text.h"

#include <gtest/gtest.h>

class ScopedSystemEncoding {
 public:
  explicit ScopedSystemEncoding(const char* name) {
    EXPECT_TRUE(bw::platform::SetSystemEncoding(name)) << name;
    reset_text_encoding_for_tests();
  }
  ~ScopedSystemEncoding() {
    bw::platform::SetSystemEncoding("MACINTOSH");
    reset_text_encoding_for_tests();
  }
  ScopedSystemEncoding(const ScopedSystemEncoding&) = delete;
  ScopedSystemEncoding& operator=(const ScopedSystemEncoding&) = delete;
};

// Shift-JIS samples: U+4E9C is 88 9F, U+3042 is 82 A0, fullwidth 'A' is
// 82 60 and fullwidth 'B' 82 61 (its trail byte is the ASCII 'a').
#define SJIS_A4E9C "\x88\x9F"
#define SJIS_HIRA_A "\x82\xA0"
#define SJIS_FW_A "\x82\x60"
#define SJIS_FW_B "\x82\x61"
