// The whole-file text reader: line ends of every kind, a last line without
// one, an empty and a missing file, lines longer than the callers' buffers,
// and reads after the text is freed.
#include "app/effects/image/TextFileReader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace text_file_reader_test {
namespace {

class TextFileReader : public ::testing::Test {
 protected:
  void TearDown() override {
    fximage::free_text();
    std::remove(path_.c_str());
  }
  std::string Write(const std::string& bytes) {
    FILE* f = std::fopen(path_.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path_;
  }
  std::vector<std::string> Lines() {
    std::vector<std::string> out;
    char line[fximage::kTextLineMax + 1];
    while (fximage::read_text_line(line) == 0) out.emplace_back(line);
    return out;
  }
  std::string path_ = ::testing::TempDir() + "text_reader_test.txt";
};

TEST_F(TextFileReader, LineEndsOfEveryKindMakeOneBreak) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"A\r\n\r\nB", {"A", "B"}},
      {"one\ntwo\rthree\n\rfour", {"one", "two", "three", "four"}},
      {"last line without an end", {"last line without an end"}},
      {"", {}},
      // Only a text that starts with a line end gives an empty line.
      {"\r\n\nC", {"", "C"}},
  };
  for (const Case& c : cases) {
    std::string path = Write(c.bytes);
    ASSERT_EQ(fximage::load_text_file(&path, nullptr, 0, nullptr, false), fximage::kTextLoaded);
    EXPECT_EQ(Lines(), c.lines) << c.bytes;
    // Rewinding reads the same lines again.
    ASSERT_NE(fximage::rewind_text(), nullptr);
    EXPECT_EQ(Lines(), c.lines) << c.bytes;
  }
}

TEST_F(TextFileReader, MissingFilesLongLinesAndFreedText) {
  std::string missing = ::testing::TempDir() + "no_such_text_file.txt";
  EXPECT_EQ(fximage::load_text_file(&missing, nullptr, 0, nullptr, false),
            fximage::kTextUnreadable);
  char line[fximage::kTextLineMax + 1 + 16];
  std::memset(line, 'x', sizeof line);
  EXPECT_EQ(fximage::read_text_line(line), 1);

  std::string path = Write(std::string(300, 'a') + "\nb");
  ASSERT_EQ(fximage::load_text_file(&path, nullptr, 0, nullptr, false), fximage::kTextLoaded);
  ASSERT_EQ(fximage::read_text_line(line), 0);
  EXPECT_EQ(std::strlen(line), fximage::kTextLineMax);
  EXPECT_EQ(line[fximage::kTextLineMax + 1], 'x');  // nothing written past the cut
  ASSERT_EQ(fximage::read_text_line(line), 0);
  EXPECT_STREQ(line, "b");

  char whole[8];
  EXPECT_EQ(fximage::copy_whole_text(whole, sizeof whole), 1);
  fximage::free_text();
  EXPECT_EQ(fximage::read_text_line(line), 1);
  EXPECT_EQ(fximage::rewind_text(), nullptr);

  path = Write("ab\ncd");
  ASSERT_EQ(fximage::load_text_file(&path, nullptr, 0, nullptr, false), fximage::kTextLoaded);
  ASSERT_EQ(fximage::copy_whole_text(whole, sizeof whole), 0);
  EXPECT_STREQ(whole, "ab\ncd");
}

}  // namespace
}  // namespace text_file_reader_test
