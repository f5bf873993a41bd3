// The name rules of numbered image sequences.
#include "app/movies/NumberedNames.h"

#include <gtest/gtest.h>

#include <string>

namespace numbered_names_test {

using movies::increment_numbered_name;
using movies::match_numbered_names;
using movies::numbered_name_fits;

TEST(NumberedNames, FitsWhenTheRunHasRoomForEveryFrame) {
  struct Case {
    const char* name;
    int32_t count;
    bool fits;
  };
  const Case cases[] = {
      {"frame98.png", 2, true},
      {"frame98.png", 3, false},
      {"shot_07.tif", 3, true},
      {"shot_8.tif", 3, false},
      {"shot_8.tif", 2, true},
      {"0.gif", 10, true},
      {"0.gif", 11, false},
      {"untitled.png", 1, false},
      {"a12b3.png", 8, false},
      {"a12b3.png", 7, true},
      {"frame01", 0, false},
      // Far more digits than any number type holds.
      {"x0000000000000000000000001", 1000000, true},
      {"x9999999999999999999999998", 2, true},
      {"x9999999999999999999999998", 3, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(numbered_name_fits(c.name, c.count), c.fits) << c.name << " x" << c.count;
}

TEST(NumberedNames, IncrementCarriesInsideTheLastRunOfTheFileName) {
  struct Case {
    const char* before;
    const char* after;
  };
  const Case cases[] = {
      {"take09.png", "take10.png"},
      {"take007", "take008"},
      {"12_up_19.tif", "12_up_20.tif"},
      {"/movies/reel2/shot199.gif", "/movies/reel2/shot200.gif"},
      {"a0999z", "a1000z"},
  };
  for (const Case& c : cases) {
    std::string path = c.before;
    EXPECT_TRUE(increment_numbered_name(&path)) << c.before;
    EXPECT_EQ(path, c.after);
  }
  // No next name: the path stays as it was, even when its folder has digits.
  for (const char* stuck : {"take99.png", "9", "/movies/reel2/untitled.png", ""}) {
    std::string path = stuck;
    EXPECT_FALSE(increment_numbered_name(&path)) << stuck;
    EXPECT_EQ(path, stuck);
  }
}

TEST(NumberedNames, MatchCountsTheFilesOfASequence) {
  struct Case {
    const char* first;
    const char* last;
    int32_t count;  // 0: not a sequence
  };
  const Case cases[] = {
      {"img001.png", "img120.png", 120},
      {"img007.png", "img007.png", 1},
      {"7", "9", 3},
      {"img120.png", "img001.png", 0},  // numbered downwards
      {"img001.png", "imgA01.png", 0},  // a letter where the other has a digit
      {"img001.png", "img01.png", 0},   // other lengths
      {"img001.png", "img001.tif", 0},
      {"2_img001.png", "3_img120.png", 0},  // an earlier run never counts up
      {"image.png", "image.png", 0},
      {"", "", 0},
  };
  for (const Case& c : cases) {
    int32_t count = -1;
    EXPECT_EQ(match_numbered_names(c.first, c.last, &count), c.count != 0)
        << c.first << " .. " << c.last;
    if (c.count != 0) {
      EXPECT_EQ(count, c.count) << c.first;
    }
  }
}

}  // namespace numbered_names_test
