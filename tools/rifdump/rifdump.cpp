// rifdump: prints the sections of a native document through the real
// reader: every header field, the stream directory, the stream offsets and
// the chunks, with the padding and terminators checked; decodes streams to
// PNG files on request.
//
//   rifdump FILE [--png PREFIX]
//
// With --png every stream of every section is decoded to
// PREFIX-s<section>-<slot>.png (8-bit grey for mask channels, RGBA for the
// others, the top byte as alpha). Exit status: 0 when the file reads
// cleanly, 1 when anything is wrong with it, 2 on a usage error.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/fileio/NativeFormat.h"
#include "app/fileio/RiffCodec.h"
#include "platform/os/endian.h"
#include "tools/png_file.h"
#include "tools/tool_options.h"

namespace {

namespace bf = bw::fileio;
using bw::platform::LoadBE16;
using bw::platform::LoadBE32;

std::string fourcc(uint32_t v) {
  std::string s(4, ' ');
  for (int i = 0; i < 4; ++i) {
    const char c = char((v >> (24 - 8 * i)) & 0xFF);
    s[size_t(i)] = (c >= 32 && c < 127) ? c : '?';
  }
  return s;
}

bool write_png(const std::string& path, int32_t width, int32_t height, bool grey,
               const std::vector<uint8_t>& rows) {
  return bw_tools::write_png_file(path, width, height, grey ? 1 : 4, rows.data());
}

// Decodes the stream at `slot` to a PNG; false on a decode error.
bool dump_stream(bf::RiffReader* r, int16_t slot, const std::string& path) {
  const int32_t w = r->columns, h = r->rows;
  const bool grey = r->kind == bf::kRiffMask8;
  std::vector<uint8_t> image(size_t(w) * size_t(h) * (grey ? 1 : 4));
  std::vector<uint32_t> pixels(size_t(w) + 16);
  std::vector<uint8_t> bytes(size_t(w) + 16);
  for (int32_t y = 0; y < h; ++y) {
    const int result = decode_riff_row(r, grey ? static_cast<void*>(bytes.data()) : pixels.data());
    if (result != bf::kRiffRowDone) {
      std::printf("    slot %d: row %d does not decode (code %d)\n", slot, y, result);
      return false;
    }
    uint8_t* out = image.data() + size_t(y) * size_t(w) * (grey ? 1 : 4);
    for (int32_t x = 0; x < w; ++x) {
      if (grey) {
        out[x] = bytes[size_t(x)];
        continue;
      }
      const uint32_t p = pixels[size_t(x)];
      out[4 * x] = uint8_t(p >> 16);
      out[4 * x + 1] = uint8_t(p >> 8);
      out[4 * x + 2] = uint8_t(p);
      out[4 * x + 3] = uint8_t(255 - (p >> 24));
    }
  }
  if (!path.empty() && !write_png(path, w, h, grey, image)) {
    std::printf("    slot %d: cannot write %s\n", slot, path.c_str());
    return false;
  }
  std::printf("    slot %d: %d rows decoded%s%s\n", slot, h, path.empty() ? "" : " to ",
              path.c_str());
  return true;
}

// Prints and checks the chunk list of the section; false when it is damaged.
bool dump_chunks(std::istream& in, int64_t base, const bf::RiffReader& r, int64_t section_end) {
  if (r.header.first_chunk == 0) {
    std::printf("  no chunks\n");
    return true;
  }
  bool ok = true;
  if (r.header.first_chunk & 1) {
    std::printf("  first chunk at an odd offset\n");
    ok = false;
  }
  int64_t at = base + r.header.first_chunk;
  for (int count = 0;; ++count) {
    uint8_t head[18] = {};
    in.clear();
    in.seekg(at);
    in.read(reinterpret_cast<char*>(head), 4);
    if (in.gcount() != 4) {
      std::printf("  chunk list ends without its terminator\n");
      return false;
    }
    const int64_t total = int32_t(LoadBE32(head));
    if (total == 0) {
      std::printf("  terminator at %lld after %d chunks\n", (long long)(at - base), count);
      return ok;
    }
    in.read(reinterpret_cast<char*>(head + 4), 14);
    if (in.gcount() != 14 || total < 18 || at + total > section_end) {
      std::printf("  chunk at %lld: bad length %lld\n", (long long)(at - base), (long long)total);
      return false;
    }
    const int32_t data_offset = LoadBE16(head + 10);
    const int64_t data_size = int32_t(LoadBE32(head + 12));
    const int32_t name_field = LoadBE16(head + 16);
    std::string name;
    if (name_field > 0) {
      std::vector<char> field(static_cast<size_t>(name_field));
      in.read(field.data(), name_field);
      if (in.gcount() == name_field)
        name.assign(field.data() + 1, std::min<size_t>(uint8_t(field[0]), size_t(name_field - 1)));
    }
    const int64_t expected = 18 + name_field + data_size + (data_size & 1);
    std::printf("  chunk '%s' id %d at %lld: length %lld, data %lld at +%d, name \"%s\"\n",
                fourcc(LoadBE32(head + 4)).c_str(), int16_t(LoadBE16(head + 8)),
                (long long)(at - base), (long long)total, (long long)data_size, data_offset,
                name.c_str());
    if (expected != total || data_offset != 18 + name_field || (name_field & 1)) {
      std::printf("    padding or length fields disagree\n");
      ok = false;
    }
    at += total;
  }
}

}  // namespace

constexpr const char* kUsage =
    "usage: rifdump FILE [--png PREFIX]\n"
    "       rifdump --help | --version\n";

int main(int argc, char** argv) {
  if (const int done = bw_tools::answer_help_or_version(argc, argv, "rifdump", kUsage); done >= 0)
    return done;
  std::string file, prefix;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--png" && i + 1 < argc)
      prefix = argv[++i];
    else if (file.empty() && a[0] != '-')
      file = a;
    else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  if (file.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "rifdump: cannot open %s\n", file.c_str());
    return 1;
  }
  in.seekg(0, std::ios::end);
  const int64_t size = int64_t(in.tellg());
  bool ok = true;
  int64_t base = 0;
  for (int section = 0;; ++section) {
    bf::RiffOpenError error = bf::RiffOpenError::kNone;
    std::unique_ptr<bf::RiffReader> r = bf::open_riff_reader(&in, bf::kRiffLevels, base, &error);
    if (!r) {
      std::printf("section %d at %lld: cannot be opened (error %d)\n", section, (long long)base,
                  int(error));
      return 1;
    }
    const auto& h = r->header;
    std::printf(
        "section %d at %lld: version 0x%X, %d rows x %d columns, flags 0x%04X, kind %d, levels %d\n"
        "  streams 0-2 at %d %d %d, directory at %d, resolution %d.%05d (16.16 halves), "
        "nodes %d\n  top %d left %d, extra %g, wet rectangle %d %d %d %d\n"
        "  first chunk %d, next section %d, layer value %d\n",
        section, (long long)base, unsigned(h.version), h.rows, h.columns, h.flags, h.pixel_kind,
        h.levels, h.stream_offsets[0], h.stream_offsets[1], h.stream_offsets[2], h.directory_offset,
        h.resolution_high, uint16_t(h.resolution_low), h.node_count, h.top, h.left, double(h.extra),
        h.wet_rect[0], h.wet_rect[1], h.wet_rect[2], h.wet_rect[3], h.first_chunk, h.next_section,
        h.layer_value);
    const int64_t end = h.next_section > 0 ? base + h.next_section : size;
    // A layer-mask section has stream 0 only; its directory offset names no
    // directory.
    const bool mask_section = (h.flags & bf::kRiffLayerMask) != 0;
    if (!mask_section && h.version > bf::kRiffVersionDirectoryMin && h.directory_offset > 0 &&
        r->rows > 0) {
      // The directory runs up to the first stream.
      const int32_t slots = (h.stream_offsets[0] - h.directory_offset) / 8;
      for (int32_t s = 0; s < slots && s < 64; ++s) {
        uint8_t entry[8] = {};
        in.clear();
        in.seekg(base + h.directory_offset + 8 * s);
        in.read(reinterpret_cast<char*>(entry), 8);
        std::printf("  directory %d: kind %d, offset %d\n", s, int16_t(LoadBE16(entry)),
                    int32_t(LoadBE32(entry + 4)));
      }
    }
    if (r->rows > 0 && r->columns > 0) {
      for (int16_t slot = 0; slot < (mask_section ? 1 : 64); ++slot) {
        if (!bf::seek_riff_stream(r.get(), slot)) {
          if (slot > 3) break;
          continue;
        }
        const std::string png = prefix.empty() ? std::string()
                                               : prefix + "-s" + std::to_string(section) + "-" +
                                                     std::to_string(slot) + ".png";
        ok = dump_stream(r.get(), slot, png) && ok;
      }
    }
    ok = dump_chunks(in, base, *r, end) && ok;
    if (h.next_section == 0) break;
    if (h.next_section < 64 || base + h.next_section >= size || (h.next_section & 1)) {
      std::printf("  next section offset %d is not valid\n", h.next_section);
      return 1;
    }
    base += h.next_section;
  }
  std::printf("%s\n", ok ? "ok" : "damaged");
  return ok ? 0 : 1;
}
