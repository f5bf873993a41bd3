#include "platform/os/url.h"

#include <gtest/gtest.h>

#include <string>

namespace bp = bw::platform;

TEST(FileURLOfPath, KeepsUnreservedBytesAndEscapesTheRest) {
  struct Case {
    std::string path;
    const char* url;
  };
  const Case cases[] = {
      {"/tmp/Crash_2027-01-01.crash", "file:///tmp/Crash_2027-01-01.crash"},
      {"/a b/\xC3\xA9.txt", "file:///a%20b/%C3%A9.txt"},
      {"/x~y/%#?&+", "file:///x~y/%25%23%3F%26%2B"},
      {std::string("/n\0l", 4), "file:///n%00l"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bp::FileURLOfPath(c.path), c.url);
    EXPECT_TRUE(bp::IsWellFormedURL(bp::FileURLOfPath(c.path)));
  }
}
