// Streams: binary big-endian reads (numbers and length-prefixed strings of
// every kind) and text reads (numbers, words, lines) over outside bytes, in
// an order the input chooses. No read goes past the bytes, and a damaged
// length fails the stream instead of allocating what it claims.
#include <string>
#include <vector>

#include "foundation/TVXString.h"
#include "foundation/TVXStringUTF8.h"
#include "foundation/TVXiostream.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr int kMostReads = 64;

void Binary(const uint8_t* data, size_t size, const uint8_t* ops, size_t count) {
  TVXByteSwapStream in(data, int32_t(size));
  for (size_t i = 0; i < count && i < size_t(kMostReads); ++i) {
    switch (ops[i] % 10) {
      case 0: {
        char c;
        in >> c;
        break;
      }
      case 1: {
        int16_t v;
        in >> v;
        break;
      }
      case 2: {
        uint32_t v;
        in >> v;
        break;
      }
      case 3: {
        float v;
        in >> v;
        break;
      }
      case 4: {
        double v;
        in >> v;
        break;
      }
      case 5: {
        TVXDynamicString s;
        in >> s;
        break;
      }
      case 6: {
        TVXString255 s;
        in >> s;
        break;
      }
      case 7: {
        TVXString1023 s;
        in >> s;
        break;
      }
      case 8: {
        char buffer[16];
        in.Read(buffer, int32_t(ops[i] % 17));
        break;
      }
      default:
        in.Seek(ops[i] % 9, TVXiostream::kFromCurrent);
        break;
    }
    if (in.fail()) in.clear();
  }
}

void Text(const std::string& text, const uint8_t* ops, size_t count) {
  TVXstrstream in(text.c_str());
  for (size_t i = 0; i < count && i < size_t(kMostReads); ++i) {
    switch (ops[i] % 8) {
      case 0: {
        int32_t v;
        in >> v;
        break;
      }
      case 1: {
        uint16_t v;
        in >> v;
        break;
      }
      case 2: {
        double v;
        in >> v;
        break;
      }
      case 3: {
        char word[8];
        in >> word;
        break;
      }
      case 4: {
        TVXDynamicString s;
        in >> s;
        break;
      }
      case 5: {
        TVXStringUTF8 s;
        in >> s;
        break;
      }
      case 6: {
        char line[12];
        in.GetLine(line, 11);
        break;
      }
      default: {
        char c;
        in.Get(c);
        if (!in.fail()) in.Putback(c);
        in.Get(c);
        break;
      }
    }
    if (in.fail()) in.clear();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first byte says how many of the following bytes choose the reads;
  // the rest is the stream.
  bwfuzz::Input input(data, size);
  const size_t count = input.Byte() % 32;
  const std::string ops = input.Text(count);
  const auto* op = reinterpret_cast<const uint8_t*>(ops.data());
  const std::string body = input.Text(input.Left());
  // The binary stream gets a copy of exactly the body's size, so that a read
  // past it is caught (a string's bytes end in a NUL that would hide one).
  if (!body.empty()) {
    const std::vector<uint8_t> bytes(body.begin(), body.end());
    Binary(bytes.data(), bytes.size(), op, ops.size());
  }
  Text(body, op, ops.size());  // as text: up to the first NUL
  return 0;
}
