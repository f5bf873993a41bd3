// fmtcli: opens and converts image files headless, through the format
// readers and writers the application uses, and reports what it read.
//
//   fmtcli open FILE [--json]
//   fmtcli convert IN OUT [--format NAME] [--with-alpha] [--with-extras]
//   fmtcli convert MOVIE OUT.gif --animated
//   fmtcli --help | --version
//   (NAME: a registered format with a writer, any letter case: native, tiff,
//   png, jpeg, bmp, pcx, targa, pict; without it, the format whose
//   extensions name OUT)
//   (files are read by their name's ending, each by the registered format
//   whose extensions name it: .tif/.tiff, .png, .jpg/.jpeg, .psd, .bmp, .pcx,
//   .tga, .pct/.pict, .rif/.riff; a movie, .frm or of type 'QZFS', opens
//   showing its first frame, and --animated writes all its frames as one
//   animated GIF file)
//   options anywhere: --flag ft_X=on|off   --answer KEY=N
//
// Alerts are taken from the process's alert service as they are shown and
// listed in the report. A file that cannot be opened or written, or that is
// damaged or truncated, is one line on stderr, "fmtcli: FILE: reason", and
// nothing is written; a note of the reader (16-bit samples reduced) is a
// line on stderr too. Exit
// status: 0 on success (and for --help and --version), 1 when the file
// could not be opened or written or the output is the input itself, 2 on a
// usage error.

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "app/databinding/FeatureSwitches.h"
#include "app/databinding/FileTypes.h"
#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/selection/Frisket.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/view/Rulers.h"
#include "app/fileio/MovieDocuments.h"
#include "app/fileio/OpenImage.h"
#include "app/fileio/SaveTransaction.h"
#include "app/formats/framestack/FrameStackFiles.h"
#include "app/formats/registry/FormatRegistry.h"
#include "app/services/Alerts.h"
#include "app/services/Status.h"
#include "app/shell/shell_wiring.h"
#include "foundation/TVXStringUTF8.h"
#include "foundation/TVXiostream.h"
#include "platform/os/finderinfo.h"
#include "platform/os/save_file.h"
#include "platform/os/seams.h"
#include "rip/PicDB.h"
#include "rip/StartupRip.h"
#include "rip/Tiles.h"
#include "tools/tool_resources.h"

namespace {

// --- SHA-256 of the plane rows, for comparing runs.
class Sha256 {
 public:
  Sha256() { Reset(); }
  void Reset() {
    static const uint32_t init[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                     0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    std::memcpy(h_, init, sizeof h_);
    length_ = 0;
    used_ = 0;
  }
  void Update(const uint8_t* p, size_t n) {
    length_ += n;
    while (n > 0) {
      const size_t take = std::min(n, size_t{64} - used_);
      std::memcpy(block_ + used_, p, take);
      used_ += take;
      p += take;
      n -= take;
      if (used_ == 64) {
        Block();
        used_ = 0;
      }
    }
  }
  std::string Hex() {
    const uint64_t bits = length_ * 8;
    const uint8_t one = 0x80, zero = 0;
    Update(&one, 1);
    while (used_ != 56) Update(&zero, 1);
    uint8_t len[8];
    for (int i = 0; i < 8; ++i) len[i] = uint8_t(bits >> (56 - 8 * i));
    Update(len, 8);
    char text[65];
    for (int i = 0; i < 8; ++i) std::snprintf(text + 8 * i, 9, "%08x", h_[i]);
    return text;
  }

 private:
  static uint32_t Rot(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }
  void Block() {
    static const uint32_t k[64] = {
        0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4,
        0xab1c5ed5, 0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe,
        0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f,
        0x4a7484aa, 0x5cb0a9dc, 0x76f988da, 0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7,
        0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc,
        0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1, 0xa81a664b,
        0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116,
        0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
        0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7,
        0xc67178f2};
    uint32_t w[64];
    for (int i = 0; i < 16; ++i)
      w[i] = uint32_t(block_[4 * i]) << 24 | uint32_t(block_[4 * i + 1]) << 16 |
             uint32_t(block_[4 * i + 2]) << 8 | block_[4 * i + 3];
    for (int i = 16; i < 64; ++i) {
      const uint32_t s0 = Rot(w[i - 15], 7) ^ Rot(w[i - 15], 18) ^ (w[i - 15] >> 3);
      const uint32_t s1 = Rot(w[i - 2], 17) ^ Rot(w[i - 2], 19) ^ (w[i - 2] >> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = h_[0], b = h_[1], c = h_[2], d = h_[3], e = h_[4], f = h_[5], g = h_[6], h = h_[7];
    for (int i = 0; i < 64; ++i) {
      const uint32_t t1 =
          h + (Rot(e, 6) ^ Rot(e, 11) ^ Rot(e, 25)) + ((e & f) ^ (~e & g)) + k[i] + w[i];
      const uint32_t t2 = (Rot(a, 2) ^ Rot(a, 13) ^ Rot(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
      h = g;
      g = f;
      f = e;
      e = d + t1;
      d = c;
      c = b;
      b = a;
      a = t1 + t2;
    }
    const uint32_t v[8] = {a, b, c, d, e, f, g, h};
    for (int i = 0; i < 8; ++i) h_[i] += v[i];
  }
  uint32_t h_[8];
  uint8_t block_[64];
  size_t used_ = 0;
  uint64_t length_ = 0;
};

// --- Options, feature switches and the alert record.
std::map<std::string, bool>& flags() {
  static std::map<std::string, bool> f;
  return f;
}
std::vector<int16_t>& shown_alerts() {
  static std::vector<int16_t> a;
  return a;
}
// The --flag answers first, then the compiled set.
class FlaggedFeatures final : public Quarn::Brushwerk::Feature {
 public:
  bool IsEnabled(const std::string& key) const override {
    const auto it = flags().find(key);
    return it != flags().end() ? it->second : Feature::IsEnabled(key);
  }
};

// Every numbered alert is recorded as the alert service shows it.
void record_alerts() {
  set_shown_message_watcher([](int16_t n) { shown_alerts().push_back(n); });
  replace_feature_set(std::make_unique<FlaggedFeatures>());
}

// A failure's one line; its numbered message is also one of the run's
// alerts in the report.
void report(const std::string& file, const Status& why) {
  if (why.key.empty() && why.message != 0 && why.table == kGeneralMessages)
    shown_alerts().push_back(why.message);
  std::fprintf(stderr, "%s\n", status_line("fmtcli", file, why).c_str());
}

bool is_movie_file(const std::string& path) {
  uint32_t type = 0;
  bw::platform::FinderInfo info;
  if (bw::platform::ReadFinderInfo(path, &info) == 0) type = info.type;
  if (type != kFrameStackFileType)
    Quarn::Brushwerk::DataBinding::file_type_from_extension(path, &type);
  return type == kFrameStackFileType;
}

// A movie's frame stack closes with its document.
void release_document(canvas* c) {
  if (c == nullptr) return;
  if (Status closed = close_frame_stack_document(c); !closed.ok())
    std::fprintf(stderr, "%s\n",
                 status_line("fmtcli", frame_stack_path(c->frame_stack), closed).c_str());
  release_picture(c);
}

// Opens a file through the registered format its content (else its name's
// ending) selects; null (with the reason on stderr) on failure.
canvas* open_image(const std::string& path) {
  if (Status unreadable = readable_file_status(path); !unreadable.ok()) {
    unreadable.detail.clear();
    report(path, unreadable);
    return nullptr;
  }
  const ImageFormat* format = image_format_for_file(path);
  if (format == nullptr && is_movie_file(path)) {
    Result<canvas*> movie = open_frame_stack_document(path);
    if (!movie.ok()) {
      report(path, movie.status());
      return nullptr;
    }
    return movie.value();
  }
  if (format == nullptr || format->open == nullptr) {
    report(path, Status::alert(bw::fileio::kAlertUnknownFormat, kVXErrNotSupported));
    return nullptr;
  }
  const FormatOpenResult opened = open_with_format(*format, path, FormatOpenOptions{});
  if (opened.document == nullptr) {
    report(path, opened.error);
    return nullptr;
  }
  for (const Status& note : opened.notes)
    std::fprintf(stderr, "%s\n", status_line("fmtcli", path, note).c_str());
  // Only part of the file could be read: nothing is made from it.
  if (!opened.damage.ok()) {
    report(path, opened.damage);
    release_picture(opened.document);
    return nullptr;
  }
  return opened.document;
}

// The names of the formats that can be written, lower case, for the usage.
std::string writable_format_names() {
  std::string names;
  for (const ImageFormat& f : image_formats()) {
    if (f.save == nullptr) continue;
    std::string name = f.name;
    for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
    names += (names.empty() ? "" : "|") + name;
  }
  return names;
}

// A name as JSON string contents (quotes, backslashes and controls escaped).
std::string json_text(const TVXStringUTF8& t) {
  const char* u = t.UTF8CString();
  std::string out;
  for (const char* p = u != nullptr ? u : ""; *p != 0; ++p) {
    const auto ch = static_cast<unsigned char>(*p);
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += char(ch);
    } else if (ch < 0x20) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", ch);
      out += esc;
    } else {
      out += char(ch);
    }
  }
  return out;
}

std::string plane_sha(picture* p) {
  Sha256 sha;
  std::vector<uint32_t> row(static_cast<size_t>(p->width));
  std::vector<uint8_t> bytes(row.size() * 4);
  for (int32_t y = 0; y < p->height; ++y) {
    ReadPictureRow(p->colour_plane.GetPicture(), y, 0, p->width, row.data());
    for (size_t x = 0; x < row.size(); ++x)
      for (int k = 0; k < 4; ++k) bytes[4 * x + size_t(k)] = uint8_t(row[x] >> (24 - 8 * k));
    sha.Update(bytes.data(), bytes.size());
  }
  return sha.Hex();
}

void print_report(canvas* c, bool json) {
  std::string alerts;
  for (size_t i = 0; i < shown_alerts().size(); ++i)
    alerts += (i != 0 ? ", " : "") + std::to_string(shown_alerts()[i]);
  if (c == nullptr) {
    if (json) std::printf("{\"opened\": false, \"alerts\": [%s]}\n", alerts.c_str());
    return;
  }
  const std::string sha = plane_sha(c);
  // The top-level layers, bottom first: bounds and colour plane.
  std::string layers;
  for (cruiser* f = first_child(c); f != nullptr; f = next_floater(f, &c->children)) {
    auto* p = dynamic_cast<picture*>(f);
    if (p == nullptr) continue;
    const auto* l = dynamic_cast<layer*>(f);
    char head[320];
    std::snprintf(head, sizeof head,
                  "{\"kind\": %d, \"name\": \"%s\", \"opacity\": %d, \"composite_method\": %d, "
                  "\"hidden\": %s, \"mask\": %s, \"left\": %d, \"top\": %d, \"right\": %d, "
                  "\"bottom\": %d, \"colour\": \"",
                  f->kind, json_text(f->name).c_str(), l != nullptr ? l->layer_opacity : 65535,
                  l != nullptr ? l->composite_method : 0, floater_hidden(f) ? "true" : "false",
                  f->mask_entry != nullptr ? "true" : "false", f->bounds.left, f->bounds.top,
                  f->bounds.right, f->bounds.bottom);
    layers += (layers.empty() ? "" : ", ") + std::string(head) + plane_sha(p) + "\"}";
  }
  // The document's mask channels and guides.
  std::string masks;
  for (ListLinks* n = c->channels.next; n != nullptr && n != &c->channels; n = n->next) {
    const mask_channel* m = mask_channel_of(n);
    char item[240];
    std::snprintf(item, sizeof item,
                  "{\"name\": \"%s\", \"opacity\": %d, \"colour\": %u, \"view_masked\": %d}",
                  json_text(m->name).c_str(), m->opacity, unsigned(m->colour & 0xFFFFFFu),
                  m->view_masked);
    masks += (masks.empty() ? "" : ", ") + std::string(item);
  }
  std::string friskets;
  for (ListLinks* n = c->friskets.next; n != nullptr && n != &c->friskets; n = n->next) {
    const frisket* f = frisket_of(n);
    char item[240];
    std::snprintf(item, sizeof item, "{\"name\": \"%s\", \"flags\": %u, \"knots\": %zu}",
                  json_text(f->name).c_str(), unsigned(f->flags), f->control_points.size());
    friskets += (friskets.empty() ? "" : ", ") + std::string(item);
  }
  std::string guides;
  if (c->guides != nullptr) {
    for (bool vertical : {true, false}) {
      ListLinks* head = guide_list(c->guides, vertical);
      for (ListLinks* n = head->next; n != head; n = n->next)
        guides += (guides.empty() ? "" : ", ") + std::string("{\"vertical\": ") +
                  (vertical ? "true" : "false") +
                  ", \"position\": " + std::to_string(guide_of(n)->position) + "}";
    }
  }
  if (json) {
    std::printf(
        "{\"opened\": true, \"width\": %d, \"height\": %d, \"resolution\": %.4f, "
        "\"resolution_unit\": %d, \"layers\": [%s], \"mask_channels\": [%s], \"guides\": [%s], "
        "\"friskets\": [%s], \"alerts\": [%s], \"planes\": {\"colour\": \"%s\"}}\n",
        c->width, c->height, double(c->resolution), c->resolution_settings[3], layers.c_str(),
        masks.c_str(), guides.c_str(), friskets.c_str(), alerts.c_str(), sha.c_str());
  } else {
    std::printf("%d x %d, %.4f pixels per inch, colour plane %s\n", c->width, c->height,
                double(c->resolution), sha.c_str());
  }
}

// The usage on `to`; answers `status`, the exit status it goes with.
int usage(FILE* to = stderr, int status = 2) {
  std::fprintf(to,
               "usage: fmtcli open FILE [--json]\n"
               "       fmtcli convert IN OUT [--format %s] [--with-alpha] "
               "[--with-extras]\n"
               "       fmtcli convert MOVIE OUT.gif --animated\n"
               "       fmtcli --help | --version\n"
               "       options: --flag ft_X=on|off  --answer KEY=N\n",
               writable_format_names().c_str());
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // First: the usage names the registered formats.
  wire_application();
  std::vector<std::string> args;
  bool json = false, with_alpha = false, with_extras = false, animated = false;
  std::string format;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help") {
      return usage(stdout, 0);
    } else if (a == "--version") {
      std::printf("fmtcli (Brushwerk) %s\n", BW_VERSION);
      return 0;
    } else if (a == "--json") {
      json = true;
    } else if (a == "--with-alpha") {
      with_alpha = true;
    } else if (a == "--with-extras") {
      with_extras = true;
    } else if (a == "--animated") {
      animated = true;
    } else if ((a == "--format" || a == "--flag" || a == "--answer") && i + 1 < argc) {
      const std::string v = argv[++i];
      if (a == "--format") {
        format = v;
      } else if (a == "--flag") {
        const size_t eq = v.find('=');
        if (eq == std::string::npos) return usage();
        flags()[v.substr(0, eq)] = v.substr(eq + 1) == "on";
      }
      // Questions are answered by key once the question service is in
      // the process; the readers built so far ask none.
    } else if (!a.empty() && a[0] == '-') {
      return usage();
    } else {
      args.push_back(a);
    }
  }
  if (args.empty()) return usage();
  if (!StartRasterLibrary()) {
    std::fprintf(stderr, "fmtcli: the tile store does not start\n");
    return 1;
  }
  // Watercolour washes are laid over by dye absorption, which merges
  // through the pigment tables: without them a wash would vanish.
  if (!kPigmentTablesPhase.run()) {
    std::fprintf(stderr, "fmtcli: the pigment tables cannot be made\n");
    return 1;
  }
  record_alerts();
  if (args[0] == "open" && args.size() == 2) {
    canvas* c = open_image(args[1]);
    print_report(c, json);
    if (c == nullptr) return 1;
    release_document(c);
    return 0;
  }
  if (args[0] == "convert" && args.size() == 3 && animated) {
    if (bw::platform::SameFile(args[1], args[2])) {
      std::fprintf(stderr, "fmtcli: %s: the output is the input file\n", args[2].c_str());
      return 1;
    }
    canvas* c = open_image(args[1]);
    if (c == nullptr) return 1;
    if (c->frame_stack == nullptr) {
      std::fprintf(stderr, "fmtcli: %s: not a movie\n", args[1].c_str());
      release_document(c);
      return 2;
    }
    const Status saved = bw::fileio::save_movie_as_animated_gif(c, args[2]);
    release_document(c);
    if (saved.ok()) return 0;
    report(args[2], saved);
    return 1;
  }
  if (args[0] == "convert" && args.size() == 3) {
    // Without --format the output's name says it, by its ending.
    const ImageFormat* writer =
        format.empty() ? image_format_for_file_name(args[2]) : image_format_named(format);
    if (writer == nullptr || writer->save == nullptr) {
      if (format.empty())
        std::fprintf(stderr,
                     "fmtcli: %s: no writer for a file of that name; name one with --format\n",
                     args[2].c_str());
      else
        std::fprintf(stderr, "fmtcli: no writer for format '%s'\n", format.c_str());
      return 2;
    }
    // Writing over the very file being converted would leave it under a
    // format its name does not say (and nothing of the original): refused
    // before the input is read, and by the save itself.
    if (bw::platform::SameFile(args[1], args[2])) {
      std::fprintf(stderr, "fmtcli: %s: the output is the input file\n", args[2].c_str());
      return 1;
    }
    // A conversion passes over the picture a band of rows at a time, in
    // and then out: past the limit its earlier bands wait in the scratch
    // file instead of memory, so a large picture converts in little more
    // than the limit beside the program itself.
    SetTileResidentLimit(kBatchResidentTiles);
    // An EPS file's PostScript comes from the application's string tables
    // and its plates from the shipped separations.
    if (writer->save_format == kSaveEps)
      bw_tools::load_shipped_separations(bw_tools::open_application_resources());
    canvas* c = open_image(args[1]);
    if (c == nullptr) return 1;
    const std::string out = args[2];
    bw::fileio::DocumentSaveRequest request;
    request.path = out;
    request.format = writer->save_format;
    request.options.with_alpha = with_alpha;
    request.options.with_extras = with_extras;
    request.input = args[1];
    const Status saved = bw::fileio::save_document_to(*c, request);
    release_document(c);
    if (saved.ok()) return 0;
    report(out, saved);
    return 1;
  }
  return usage();
}
