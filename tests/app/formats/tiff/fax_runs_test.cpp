// The run decoders over the whole code tables, end-of-line codes and
// damaged bit strings.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "app/formats/tiff/FaxRuns.h"

namespace {

// Bits given as text, most significant first, so that cases read like the
// coding tables.
struct Bits {
  std::string text;
  size_t next = 0;
};

int read_bit(void* context) {
  Bits* b = static_cast<Bits*>(context);
  if (b->next >= b->text.size()) return -1;
  return b->text[b->next++] == '1' ? 1 : 0;
}

std::string code_text(const FaxCode& c) {
  std::string s;
  for (int i = c.bits - 1; i >= 0; --i) s += ((c.code >> i) & 1) != 0 ? '1' : '0';
  return s;
}

int32_t decode(bool black, Bits* b) {
  return black ? DecodeFaxBlackRun(read_bit, b) : DecodeFaxWhiteRun(read_bit, b);
}

const FaxCode& code_for(bool black, uint16_t run) {
  int n = 0;
  const FaxCode* codes = fax_codes(black, &n);
  for (int i = 0; i < n; ++i)
    if (codes[i].run == run) return codes[i];
  ADD_FAILURE() << "no code for " << run;
  return codes[0];
}

TEST(FaxRuns, EveryCodeOfBothColoursDecodesAndReadsOnlyItsBits) {
  for (bool black : {false, true}) {
    int n = 0;
    const FaxCode* codes = fax_codes(black, &n);
    EXPECT_EQ(n, 64 + 27 + 13) << black;
    for (int i = 0; i < n; ++i) {
      // A make-up code needs a terminating code after it; 0 adds nothing.
      std::string text = code_text(codes[i]);
      if (codes[i].run >= 64) text += code_text(code_for(black, 0));
      Bits b{text + "1"};
      EXPECT_EQ(decode(black, &b), codes[i].run) << black << " " << text;
      EXPECT_EQ(b.next, text.size()) << black << " " << text;
    }
  }
}

TEST(FaxRuns, SequencesEndOfLinesAndDamage) {
  const std::string eol = "000000000001";
  struct Case {
    bool black;
    std::string bits;
    int32_t run;
  };
  const Case cases[] = {
      {false, "00110101", 0},
      {true, "0000110111", 0},
      {false,
       "11011"
       "000111",
       65},
      {false,
       "00000001000"
       "11011"
       "0111",
       1792 + 64 + 2},  // make-up codes add up
      {true,
       "0000001111"
       "11",
       66},
      {false, eol + "1100", 5},           // an end of line is not a pixel
      {false, "0000" + eol + "1100", 5},  // fill bits before it
      {true, eol + eol + "010", 1},
      {false, "11011" + eol + "1100", -1},  // inside a run
      {false, "000000000000", -1},          // twelve 0 bits and no more
      {false, "0000000000000000", -1},
      {true, "0000000", -1},  // the input ends inside a code
      {false, "11011", -1},   // ... or after a make-up code
      {false, "", -1},
      {true, "0000000001111", -1},  // thirteen bits and no code
  };
  for (const Case& c : cases) {
    Bits b{c.bits};
    EXPECT_EQ(decode(c.black, &b), c.run) << c.black << " " << c.bits;
  }
}

TEST(FaxRuns, DamagedBitsEndWithinTheInputAndBoundTheRun) {
  std::mt19937 random(7);
  for (int round = 0; round < 4000; ++round) {
    Bits b;
    const size_t length = random() % 200;
    for (size_t i = 0; i < length; ++i) b.text += (random() % 4 == 0) ? '1' : '0';
    const bool black = (round & 1) != 0;
    for (int runs = 0; runs < 100 && b.next < b.text.size(); ++runs) {
      const size_t before = b.next;
      const int32_t run = decode(black, &b);
      ASSERT_LE(b.next, b.text.size());
      if (run < 0) break;
      ASSERT_GT(b.next, before) << "a run read no bits";
      ASSERT_LE(run, 1 << 20);
    }
  }
  // Make-up codes without end cannot count past any row length.
  Bits endless;
  for (int i = 0; i < 1000; ++i) endless.text += "000000011111";
  EXPECT_EQ(DecodeFaxWhiteRun(read_bit, &endless), -1);
  EXPECT_LT(endless.next, endless.text.size());
}

}  // namespace
