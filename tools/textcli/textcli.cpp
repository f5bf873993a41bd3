// textcli: text layers headless. Makes a document, adds a text layer and
// sets it up through the text layer's own setters, then
//   textcli record [OPTIONS]       prints the layer's text layer record in hex
//   textcli render OUT.png [OPTIONS]  draws the layer over white into a PNG
// Options: --text T ("\r" or a newline for a line break), --font NAME,
// --size POINTS, --width W, --height H (the document, 400 x 200), --at H,V
// (the text's origin), --opacity O, --colour RRGGBB, --shadow 0|1|2,
// --shadow-colour RRGGBB, --shadow-offset V,H, --blur B, --align 0|1|2.
// Exit status: 0 done, 1 the layer or the file could not be made, 2 usage.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/text/FontCache.h"
#include "app/text/TextAttributes.h"
#include "app/text/TextLayer.h"
#include "app/text/TextLayerRendering.h"
#include "app/text/text_wiring.h"
#include "platform/os/memory.h"
#include "tools/png_file.h"
#include "tools/tool_options.h"

namespace {

constexpr const char* kUsage =
    "usage: textcli record [OPTIONS]\n"
    "       textcli render OUT.png [OPTIONS]\n"
    "       textcli --help | --version\n"
    "options: --text T --font NAME --size POINTS --width W --height H --at H,V\n"
    "         --opacity O --colour RRGGBB --shadow 0|1|2 --shadow-colour RRGGBB\n"
    "         --shadow-offset V,H --blur B --align 0|1|2\n";

int usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

bool write_png(const std::string& path, int32_t width, int32_t height,
               const std::vector<uint32_t>& pixels) {
  std::vector<uint8_t> rows(pixels.size() * 3);
  for (size_t i = 0; i < pixels.size(); ++i) {
    rows[i * 3] = uint8_t(pixels[i] >> 16);
    rows[i * 3 + 1] = uint8_t(pixels[i] >> 8);
    rows[i * 3 + 2] = uint8_t(pixels[i]);
  }
  return bw_tools::write_png_file(path, width, height, 3, rows.data());
}

bool pair_of(const std::string& v, int32_t* a, int32_t* b) {
  return std::sscanf(v.c_str(), "%d,%d", a, b) == 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (const int done = bw_tools::answer_help_or_version(argc, argv, "textcli", kUsage); done >= 0)
    return done;
  if (argc < 2) return usage();
  const std::string command = argv[1];
  int i = 2;
  std::string out;
  if (command == "render") {
    if (argc < 3) return usage();
    out = argv[i++];
  } else if (command != "record") {
    return usage();
  }
  std::string text = "Text", font;
  float size = 24.0f, opacity = 1.0f, blur = 0.0f;
  int32_t width = 400, height = 200, at_h = 20, at_v = 100, offset_v = 4, offset_h = 4;
  uint32_t colour = 0, shadow_colour = 0;
  int shadow = 0, align = 0;
  for (; i < argc; ++i) {
    const std::string a = argv[i];
    if (i + 1 >= argc) return usage();
    const std::string v = argv[++i];
    if (a == "--text") {
      text.clear();
      for (char c : v) text += c == '\n' ? '\r' : c;
      for (size_t k; (k = text.find("\\r")) != std::string::npos;) text.replace(k, 2, 1, '\r');
    } else if (a == "--font") {
      font = v;
    } else if (a == "--size") {
      size = std::strtof(v.c_str(), nullptr);
    } else if (a == "--width") {
      width = std::atoi(v.c_str());
    } else if (a == "--height") {
      height = std::atoi(v.c_str());
    } else if (a == "--at") {
      if (!pair_of(v, &at_h, &at_v)) return usage();
    } else if (a == "--opacity") {
      opacity = std::strtof(v.c_str(), nullptr);
    } else if (a == "--colour") {
      colour = uint32_t(std::strtoul(v.c_str(), nullptr, 16)) & 0x00FFFFFFu;
    } else if (a == "--shadow") {
      shadow = std::atoi(v.c_str());
    } else if (a == "--shadow-colour") {
      shadow_colour = uint32_t(std::strtoul(v.c_str(), nullptr, 16)) & 0x00FFFFFFu;
    } else if (a == "--shadow-offset") {
      if (!pair_of(v, &offset_v, &offset_h)) return usage();
    } else if (a == "--blur") {
      blur = std::strtof(v.c_str(), nullptr);
    } else if (a == "--align") {
      align = std::atoi(v.c_str());
    } else {
      return usage();
    }
  }
  if (width <= 0 || height <= 0 || width > 16382 || height > 16382) return usage();
  install_text_services();
  if (!text_engine_startup()) {
    std::fprintf(stderr, "textcli: the text engine cannot start\n");
    return 1;
  }
  canvas* doc = NewPicture(height, width, "", 0x00FFFFFF, false);
  text_cruiser* layer =
      doc != nullptr ? new_text_layer(LongPoint{at_h << 16, at_v << 16}, doc, nullptr) : nullptr;
  if (layer == nullptr) {
    std::fprintf(stderr, "textcli: the text layer cannot be made\n");
    release_picture(doc);
    return 1;
  }
  TextAttributes* t = layer->text_attributes;
  TVXStringUTF8 s;
  if (!font.empty()) {
    s.SetUTF8(font.c_str());
    if (t->SetFontByName(s) == 0) std::fprintf(stderr, "textcli: no font \"%s\"\n", font.c_str());
  }
  t->SetPointSize(size);
  t->SetOpacity(opacity);
  t->SetTextColor(colour);
  t->SetBlur(blur);
  t->SetAlignment(uint8_t(align));
  t->SetShadowState(uint8_t(shadow));
  t->SetShadowColor(shadow_colour);
  t->SetShadowOffsetPixels(int16_t(offset_v), int16_t(offset_h));
  s.SetUTF8(text.c_str());
  t->SetText(s);
  int status = 0;
  if (command == "record") {
    bw::platform::Handle h = t->Write();
    if (h == nullptr) {
      status = 1;
    } else {
      const auto* b = reinterpret_cast<const uint8_t*>(*h);
      const auto n = size_t(bw::platform::GetHandleSize(h));
      for (size_t k = 0; k < n; ++k)
        std::printf("%02x%s", b[k], (k % 16 == 15 || k + 1 == n) ? "\n" : " ");
      bw::platform::DisposeHandle(h);
    }
  } else {
    std::vector<uint32_t> pixels(size_t(width) * size_t(height), 0x00FFFFFFu);
    const DTMatrix identity{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
    render_text_layer(t, identity, pixels.data(), int16_t(height), int16_t(width),
                      QDRect{0, 0, int16_t(height), int16_t(width)}, false);
    if (!write_png(out, width, height, pixels)) {
      std::fprintf(stderr, "textcli: %s cannot be written\n", out.c_str());
      status = 1;
    }
  }
  release_cruiser(layer);
  release_picture(doc);
  return status;
}
