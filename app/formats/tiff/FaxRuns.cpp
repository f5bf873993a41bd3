#include "app/formats/tiff/FaxRuns.h"

#include <array>
#include <cstddef>
#include <iterator>

namespace {

// Codes written as text so that they read as in the coding tables.
struct CodeText {
  const char* bits;
  uint16_t run;
};

constexpr CodeText kWhite[] = {
    {"00110101", 0},     {"000111", 1},       {"0111", 2},         {"1000", 3},
    {"1011", 4},         {"1100", 5},         {"1110", 6},         {"1111", 7},
    {"10011", 8},        {"10100", 9},        {"00111", 10},       {"01000", 11},
    {"001000", 12},      {"000011", 13},      {"110100", 14},      {"110101", 15},
    {"101010", 16},      {"101011", 17},      {"0100111", 18},     {"0001100", 19},
    {"0001000", 20},     {"0010111", 21},     {"0000011", 22},     {"0000100", 23},
    {"0101000", 24},     {"0101011", 25},     {"0010011", 26},     {"0100100", 27},
    {"0011000", 28},     {"00000010", 29},    {"00000011", 30},    {"00011010", 31},
    {"00011011", 32},    {"00010010", 33},    {"00010011", 34},    {"00010100", 35},
    {"00010101", 36},    {"00010110", 37},    {"00010111", 38},    {"00101000", 39},
    {"00101001", 40},    {"00101010", 41},    {"00101011", 42},    {"00101100", 43},
    {"00101101", 44},    {"00000100", 45},    {"00000101", 46},    {"00001010", 47},
    {"00001011", 48},    {"01010010", 49},    {"01010011", 50},    {"01010100", 51},
    {"01010101", 52},    {"00100100", 53},    {"00100101", 54},    {"01011000", 55},
    {"01011001", 56},    {"01011010", 57},    {"01011011", 58},    {"01001010", 59},
    {"01001011", 60},    {"00110010", 61},    {"00110011", 62},    {"00110100", 63},
    {"11011", 64},       {"10010", 128},      {"010111", 192},     {"0110111", 256},
    {"00110110", 320},   {"00110111", 384},   {"01100100", 448},   {"01100101", 512},
    {"01101000", 576},   {"01100111", 640},   {"011001100", 704},  {"011001101", 768},
    {"011010010", 832},  {"011010011", 896},  {"011010100", 960},  {"011010101", 1024},
    {"011010110", 1088}, {"011010111", 1152}, {"011011000", 1216}, {"011011001", 1280},
    {"011011010", 1344}, {"011011011", 1408}, {"010011000", 1472}, {"010011001", 1536},
    {"010011010", 1600}, {"011000", 1664},    {"010011011", 1728},
};

constexpr CodeText kBlack[] = {
    {"0000110111", 0},
    {"010", 1},
    {"11", 2},
    {"10", 3},
    {"011", 4},
    {"0011", 5},
    {"0010", 6},
    {"00011", 7},
    {"000101", 8},
    {"000100", 9},
    {"0000100", 10},
    {"0000101", 11},
    {"0000111", 12},
    {"00000100", 13},
    {"00000111", 14},
    {"000011000", 15},
    {"0000010111", 16},
    {"0000011000", 17},
    {"0000001000", 18},
    {"00001100111", 19},
    {"00001101000", 20},
    {"00001101100", 21},
    {"00000110111", 22},
    {"00000101000", 23},
    {"00000010111", 24},
    {"00000011000", 25},
    {"000011001010", 26},
    {"000011001011", 27},
    {"000011001100", 28},
    {"000011001101", 29},
    {"000001101000", 30},
    {"000001101001", 31},
    {"000001101010", 32},
    {"000001101011", 33},
    {"000011010010", 34},
    {"000011010011", 35},
    {"000011010100", 36},
    {"000011010101", 37},
    {"000011010110", 38},
    {"000011010111", 39},
    {"000001101100", 40},
    {"000001101101", 41},
    {"000011011010", 42},
    {"000011011011", 43},
    {"000001010100", 44},
    {"000001010101", 45},
    {"000001010110", 46},
    {"000001010111", 47},
    {"000001100100", 48},
    {"000001100101", 49},
    {"000001010010", 50},
    {"000001010011", 51},
    {"000000100100", 52},
    {"000000110111", 53},
    {"000000111000", 54},
    {"000000100111", 55},
    {"000000101000", 56},
    {"000001011000", 57},
    {"000001011001", 58},
    {"000000101011", 59},
    {"000000101100", 60},
    {"000001011010", 61},
    {"000001100110", 62},
    {"000001100111", 63},
    {"0000001111", 64},
    {"000011001000", 128},
    {"000011001001", 192},
    {"000001011011", 256},
    {"000000110011", 320},
    {"000000110100", 384},
    {"000000110101", 448},
    {"0000001101100", 512},
    {"0000001101101", 576},
    {"0000001001010", 640},
    {"0000001001011", 704},
    {"0000001001100", 768},
    {"0000001001101", 832},
    {"0000001110010", 896},
    {"0000001110011", 960},
    {"0000001110100", 1024},
    {"0000001110101", 1088},
    {"0000001110110", 1152},
    {"0000001110111", 1216},
    {"0000001010010", 1280},
    {"0000001010011", 1344},
    {"0000001010100", 1408},
    {"0000001010101", 1472},
    {"0000001011010", 1536},
    {"0000001011011", 1600},
    {"0000001100100", 1664},
    {"0000001100101", 1728},
};

constexpr CodeText kShared[] = {
    {"00000001000", 1792},  {"00000001100", 1856},  {"00000001101", 1920},  {"000000010010", 1984},
    {"000000010011", 2048}, {"000000010100", 2112}, {"000000010101", 2176}, {"000000010110", 2240},
    {"000000010111", 2304}, {"000000011100", 2368}, {"000000011101", 2432}, {"000000011110", 2496},
    {"000000011111", 2560},
};

constexpr int kMaxBits = 13;
constexpr int kWhiteCount = int(std::size(kWhite) + std::size(kShared));
constexpr int kBlackCount = int(std::size(kBlack) + std::size(kShared));

// Codes by length: lookup[bits][code] is run + 1, 0 for no code. Codes of
// up to 13 bits, so each length's table is indexed by the code itself.
struct Decoder {
  std::array<FaxCode, kBlackCount> codes{};
  int count = 0;
  std::array<std::array<uint16_t, 1 << kMaxBits>, kMaxBits + 1> lookup{};
};

constexpr FaxCode to_code(const CodeText& t) {
  uint16_t code = 0;
  uint8_t bits = 0;
  for (const char* c = t.bits; *c != '\0'; ++c, ++bits)
    code = static_cast<uint16_t>((code << 1) | (*c == '1' ? 1 : 0));
  return FaxCode{code, bits, t.run};
}

template <size_t N>
void add_codes(Decoder* d, const CodeText (&list)[N]) {
  for (const CodeText& t : list) {
    const FaxCode c = to_code(t);
    d->codes[static_cast<size_t>(d->count++)] = c;
    d->lookup[c.bits][c.code] = static_cast<uint16_t>(c.run + 1);
  }
}

const Decoder& decoder(bool black) {
  static const Decoder* const tables = [] {
    static Decoder d[2];
    add_codes(&d[0], kWhite);
    add_codes(&d[0], kShared);
    add_codes(&d[1], kBlack);
    add_codes(&d[1], kShared);
    return d;
  }();
  return tables[black ? 1 : 0];
}

// Make-up codes add up; a run longer than any row can be is refused so that
// damaged input cannot count forever.
constexpr int32_t kLongestRun = 1 << 20;

// No code begins with more than seven 0 bits, so eleven of them can only
// be the end-of-line code, which ends in the first 1 after them (any more 0
// bits before it are fill).
constexpr int kEndOfLineZeros = 11;

// Reads the rest of an end-of-line code whose eleven 0 bits are read.
bool skip_end_of_line(FaxBitReader read_bit, void* context) {
  for (;;) {
    const int bit = read_bit(context);
    if (bit < 0) return false;
    if (bit != 0) return true;
  }
}

int32_t decode_run(const Decoder& d, FaxBitReader read_bit, void* context) {
  int32_t total = 0;
  bool started = false;
  for (;;) {
    uint32_t code = 0;
    int bits = 0;
    uint16_t found = 0;
    while (found == 0) {
      if (bits == kMaxBits) return -1;
      const int bit = read_bit(context);
      if (bit < 0) return -1;
      code = (code << 1) | static_cast<uint32_t>(bit & 1);
      ++bits;
      if (code == 0 && bits == kEndOfLineZeros) {
        // An end of line stands between rows, never inside a run: it is
        // skipped before a run and leaves the length alone (counting it as
        // a pixel less would shift every later run of the row); after a
        // make-up code it means the data is damaged.
        if (started || !skip_end_of_line(read_bit, context)) return -1;
        code = 0;
        bits = 0;
        continue;
      }
      found = d.lookup[static_cast<size_t>(bits)][code];
    }
    started = true;
    const int32_t run = found - 1;
    total += run;
    if (total > kLongestRun) return -1;
    if (run < 64) return total;
  }
}

}  // namespace

int32_t DecodeFaxWhiteRun(FaxBitReader read_bit, void* context) {
  return decode_run(decoder(false), read_bit, context);
}

int32_t DecodeFaxBlackRun(FaxBitReader read_bit, void* context) {
  return decode_run(decoder(true), read_bit, context);
}

const FaxCode* fax_codes(bool black, int* count) {
  const Decoder& d = decoder(black);
  *count = d.count;
  return d.codes.data();
}
