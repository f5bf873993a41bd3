// apcli: the auto-painting's files headless, read as the application reads
// them.
//
//   apcli styles DIR [--smart]   the style files of DIR (smart-stroke
//                                styles with --smart), one line a style in
//                                the order they are numbered
//   apcli settings FILE          an 'APST' block saved as a file: its fields
//   apcli plan SRC.png [--smoothing R] [--size S] [--out OUT.png] [--json]
//                                the smart strokes the planner traces over
//                                the picture from the application's seed
//                                positions (one repetition, no painting):
//                                their count and points, and with --out the
//                                strokes drawn black on white
//   apcli match DST.png SRC.png [--weights LW,LS,CW,CS,AMOUNT] --out OUT.png
//                                DST's colours moved towards SRC's colour
//                                statistics as Match Palette moves them
//                                (weights 0..1, spreads -1..1, amount 0..1;
//                                the dialog's defaults 0,0,0,0,1 without
//                                --weights), written to OUT
//   apcli paint SRC [--style N] [--mode copy|smart|random] --out OUT.png [--json]
//                                an auto-painting run over the picture (any
//                                format the application opens), as the
//                                Auto-Painting palette's Play runs it: the
//                                style N of the shipped styles (else the
//                                first), its stroke mode or the one given;
//                                the painted document written as PNG
//   apcli underpaint SRC [--hue H] [--sat S] [--val V] [--bc B,C]
//                    [--smart-blur X] [--scheme N] [--edge TYPE,AMOUNT]
//                    [--threads N] --out OUT.png [--json]
//                                the picture underpainted as a run's clone
//                                source is, written as PNG: hue, saturation
//                                and value shifts -1..1, brightness and
//                                contrast 0..100 (50 neutral), smart blur
//                                0..1, colour scheme 0..7 (0 none), edge
//                                none, rectangular, oval or jagged with an
//                                amount 0..1; N painting threads
//   apcli --help | --version
//
// paint and underpaint start the application headless, in a home folder of its own that
// is removed afterwards, so that the user's settings are neither read nor
// changed.
//
// A folder or file that cannot be read is one line on stderr,
// "apcli: FILE: reason". Exit status: 0 on success, 1 when nothing could be
// read, 2 on a usage error.

#include <omp.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "BrushEngine/EngineHost.h"
#include "app/autopaint/AutoPainting.h"
#include "app/autopaint/AutoPaintingControls.h"
#include "app/autopaint/AutoPaintingSettings.h"
#include "app/autopaint/ColorMatching.h"
#include "app/autopaint/SmartStrokes.h"
#include "app/autopaint/StyleFiles.h"
#include "app/autopaint/StyleSelection.h"
#include "app/autopaint/Underpainting.h"
#include "app/databinding/FeatureSwitches.h"
#include "app/databinding/FileTypes.h"
#include "app/document/model/EmbeddedSource.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/fileio/SaveTransaction.h"
#include "app/services/Progress.h"
#include "app/services/Status.h"
#include "app/shell/AppleEventHandlers.h"
#include "app/shell/FileCommands.h"
#include "app/shell/HeadlessRunner.h"
#include "app/shell/Startup.h"
#include "foundation/VXFlippers.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/paths.h"
#include "platform/os/threads.h"
#include "platform/toolbox/appleevents.h"
#include "rip/PicDB.h"
#include "tools/png_file.h"
#include "tools/tool_options.h"

namespace {

using namespace bw::autopaint;

constexpr char kUsage[] =
    "usage: apcli styles DIR [--smart]\n"
    "       apcli settings FILE\n"
    "       apcli plan SRC.png [--smoothing R] [--size S] [--out OUT.png] [--json]\n"
    "       apcli match DST.png SRC.png [--weights LW,LS,CW,CS,AMOUNT] --out OUT.png\n"
    "       apcli paint SRC [--style N] [--mode copy|smart|random] --out OUT.png [--json]\n"
    "       apcli underpaint SRC [--hue H] [--sat S] [--val V] [--bc B,C] [--smart-blur X]\n"
    "                        [--scheme N] [--edge TYPE,AMOUNT] [--threads N] --out OUT.png "
    "[--json]\n"
    "       apcli --help | --version\n";

double real(int32_t fixed) {
  return double(fixed) / 65536.0;
}

int list_styles(const std::string& folder, bool smart) {
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) {
    std::fprintf(stderr, "apcli: %s: not a folder\n", folder.c_str());
    return 1;
  }
  if (smart) {
    auto table = std::make_unique<SmartStrokeStyleTable>();
    read_smart_stroke_folder(folder, table.get());
    for (int i = 0; i < table->count; ++i)
      std::printf("%d\t%s\tpasses=%d\n", i + 1, table->names[i].c_str(),
                  table->records[i].passCount);
    return 0;
  }
  auto table = std::make_unique<StyleTable>();
  read_style_folder(folder, table.get());
  for (int i = 0; i < table->count; ++i) {
    const AutoPaintingStyle& s = table->records[i];
    std::printf(
        "%d\t%s\tmode=%d smart-blur=%s shape=%d randomness=%s pressure=%s length=%s "
        "rotation=%s brush-size=%s strokes=%s brush=%s/%s\n",
        i + 1, table->names[i].c_str(), s.strokeMode, format_style_real(real(s.smartBlur)).c_str(),
        s.shape, format_style_real(real(s.randomness)).c_str(),
        format_style_real(real(s.pressure)).c_str(), format_style_real(real(s.length)).c_str(),
        format_style_real(style_fixed_to_degrees(s.rotation)).c_str(),
        format_style_real(real(s.brushSize)).c_str(),
        format_style_real(real(s.strokeCount)).c_str(), s.category, s.variant);
  }
  return 0;
}

int show_settings(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "apcli: %s: cannot be read\n", path.c_str());
    return 1;
  }
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  AutoPaintingSettings s;
  if (!decode_autopaint_settings(bytes.data(), bytes.size(), &s)) {
    std::fprintf(stderr, "apcli: %s: not an auto-painting settings block (%zu bytes, not %zu)\n",
                 path.c_str(), bytes.size(), kAutoPaintSettingsBytes);
    return 1;
  }
  std::printf("brush=%s/%s copy-source=%d smart-strokes=%d smart-settings=%d custom-strokes=%d\n",
              s.category, s.variant, s.copySource, s.smartStrokes, s.useSmartSettings,
              s.customStrokes);
  std::printf("smart-stroke-style=%d passes=%d stroke=\"%s\" stroke-index=%d\n", s.smartStrokeStyle,
              s.smartStyle.passCount, stroke_name_text(s).c_str(), s.strokeIndex);
  std::printf(
      "randomness=%s pressure=%s length=%s rotation=%s brush-size=%s speed=%s strokes=%s\n",
      format_style_real(real(s.randomness)).c_str(), format_style_real(real(s.pressure)).c_str(),
      format_style_real(real(s.length)).c_str(),
      format_style_real(style_fixed_to_degrees(s.rotation)).c_str(),
      format_style_real(real(s.brushSize)).c_str(), format_style_real(real(s.speed)).c_str(),
      format_style_real(real(s.strokeCount)).c_str());
  return 0;
}

// The strokes a plan traced, drawn as they come.
struct Drawing {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> grey;
  int64_t points = 0;
};
Drawing& drawing() {
  static Drawing d;
  return d;
}
bool draw_stroke(SmartStrokePlan& plan, int32_t /*interval*/) {
  Drawing& d = drawing();
  d.points += plan.pointCount;
  for (int32_t i = 0; i < plan.pointCount; ++i) {
    const int32_t x = plan.points[size_t(i)].x >> 16;
    const int32_t y = plan.points[size_t(i)].y >> 16;
    if (x >= 0 && x < d.width && y >= 0 && y < d.height)
      d.grey[size_t(y) * size_t(d.width) + size_t(x)] = 0;
  }
  return true;
}

bool read_png_rgba(const std::string& path, int32_t* w, int32_t* h, std::vector<uint8_t>* rgba) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return false;
  image.format = PNG_FORMAT_RGBA;
  if (image.width == 0 || image.height == 0 || image.width > 32000 || image.height > 32000) {
    png_image_free(&image);
    return false;
  }
  rgba->assign(PNG_IMAGE_SIZE(image), 0);
  if (png_image_finish_read(&image, nullptr, rgba->data(), 0, nullptr) == 0) return false;
  *w = int32_t(image.width);
  *h = int32_t(image.height);
  return true;
}

int plan_strokes(const std::vector<std::string>& args) {
  std::string source;
  std::string out;
  double smoothing = 2.0;
  double size = 10.0;
  bool json = false;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool has_value = i + 1 < args.size();
    if (a == "--json") {
      json = true;
    } else if (a == "--out" && has_value) {
      out = args[++i];
    } else if ((a == "--smoothing" || a == "--size") && has_value) {
      char* end = nullptr;
      const double v = std::strtod(args[i + 1].c_str(), &end);
      if (end == args[i + 1].c_str() || *end != 0 || !(v >= 0.0 && v <= 1000.0)) {
        std::fprintf(stderr, "apcli: %s: not a number from 0 to 1000\n", args[i + 1].c_str());
        return 2;
      }
      (a == "--size" ? size : smoothing) = v;
      ++i;
    } else if (source.empty() && a[0] != '-') {
      source = a;
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  if (source.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  int32_t w = 0;
  int32_t h = 0;
  std::vector<uint8_t> rgba;
  if (!read_png_rgba(source, &w, &h, &rgba)) {
    std::fprintf(stderr, "apcli: %s: not a PNG picture that can be read\n", source.c_str());
    return 1;
  }
  // Resources are read in host order, as the application's start-up sets
  // their flippers.
  InstallResourceFlippers();
  const std::string resources = bw::platform::ResourcesDir() + "/Brushwerk.rsrc";
  const ResFileRefNum app_file =
      OpenResFileAtPath(TVXStringUTF8(resources.c_str()), kResPermRead, true);
  engine_host_store().app_resource_file = app_file;
  set_progress_suppressed(true);
  SmartStrokePlan plan;
  InitSmartStrokePlan(plan);
  if (!plan.valid) {
    std::fprintf(stderr, "apcli: %s: no smart-stroke seed positions ('PST2' 1)\n",
                 resources.c_str());
    return 1;
  }
  plan.width = w;
  plan.height = h;
  plan.luminance.Create(nullptr, int16_t(w), int16_t(h), int32_t(0xFF000000u), kPixelARGB, 1, 0.0,
                        0.0);
  std::vector<uint32_t> row(static_cast<size_t>(w));
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* p = rgba.data() + size_t(y) * size_t(w) * 4;
    for (int32_t x = 0; x < w; ++x, p += 4)
      row[size_t(x)] = smart_luminance(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]) << 24;
    WritePictureRow(plan.luminance.GetPicture(), y, 0, w, row.data());
  }
  if (!BlurLuminance(plan, QDRect{0, 0, int16_t(h), int16_t(w)}, smoothing)) {
    std::fprintf(stderr, "apcli: %s: the luminance could not be blurred\n", source.c_str());
    return 1;
  }
  Drawing& d = drawing();
  d.width = w;
  d.height = h;
  d.grey.assign(size_t(w) * size_t(h), 255);
  plan.paint = &draw_stroke;
  const TraceResult traced =
      TraceSmartStrokes(plan, 1, false, 15, 0.0, size, 5.0, 2.0, 8.0, 0.25, 0.25);
  FreeSmartStrokePlan(plan);
  if (!out.empty() && !bw_tools::write_png_file(out, w, h, 1, d.grey.data())) {
    std::fprintf(stderr, "apcli: %s: cannot be written\n", out.c_str());
    return 1;
  }
  if (json)
    std::printf("{\"strokes\": %d, \"points\": %lld, \"width\": %d, \"height\": %d}\n",
                traced.strokes, static_cast<long long>(d.points), w, h);
  else
    std::printf("strokes=%d points=%lld size=%dx%d\n", traced.strokes,
                static_cast<long long>(d.points), w, h);
  return 0;
}

// A layer holding the picture's pixels (the top byte 0: nothing kept).
layer* picture_layer(const std::vector<uint8_t>& rgba, int32_t w, int32_t h) {
  layer* l = new_layer(h, w, 0);
  if (l == nullptr) return nullptr;
  std::vector<uint32_t> row(static_cast<size_t>(w));
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* p = rgba.data() + size_t(y) * size_t(w) * 4;
    for (int32_t x = 0; x < w; ++x, p += 4)
      row[size_t(x)] = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    WritePictureRow(l->colour_plane.GetPicture(), y, 0, w, row.data());
  }
  return l;
}

// Five numbers, each in its range: weights and the amount 0..1, spreads
// -1..1.
bool read_weights(const std::string& text, double out[5]) {
  const char* at = text.c_str();
  for (int i = 0; i < 5; ++i) {
    char* end = nullptr;
    out[i] = std::strtod(at, &end);
    const double least = (i == 1 || i == 3) ? -1.0 : 0.0;
    if (end == at || !(out[i] >= least && out[i] <= 1.0)) return false;
    at = end;
    if (i < 4 && *at++ != ',') return false;
  }
  return *at == 0;
}

int match_colours(const std::vector<std::string>& args) {
  std::vector<std::string> files;
  std::string out;
  double w[5] = {0.0, 0.0, 0.0, 0.0, 1.0};
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool has_value = i + 1 < args.size();
    if (a == "--out" && has_value) {
      out = args[++i];
    } else if (a == "--weights" && has_value) {
      if (!read_weights(args[i + 1], w)) {
        std::fprintf(stderr, "apcli: %s: not five numbers LW,LS,CW,CS,AMOUNT in range\n",
                     args[i + 1].c_str());
        return 2;
      }
      ++i;
    } else if (a[0] != '-' && files.size() < 2) {
      files.push_back(a);
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  if (files.size() != 2 || out.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  int32_t dw = 0, dh = 0, sw = 0, sh = 0;
  std::vector<uint8_t> destination, source;
  for (const auto& [path, pw, ph, pixels] :
       {std::tuple{&files[0], &dw, &dh, &destination}, std::tuple{&files[1], &sw, &sh, &source}})
    if (!read_png_rgba(*path, pw, ph, pixels)) {
      std::fprintf(stderr, "apcli: %s: not a PNG picture that can be read\n", path->c_str());
      return 1;
    }
  set_progress_suppressed(true);
  layer* target = picture_layer(destination, dw, dh);
  layer* colours = picture_layer(source, sw, sh);
  if (target == nullptr || colours == nullptr) {
    if (target != nullptr) release_layer(target);
    if (colours != nullptr) release_layer(colours);
    std::fprintf(stderr, "apcli: %s: too large a picture, or no memory for it\n", files[0].c_str());
    return 1;
  }
  match_picture_colors(colours, target, QDRect{0, 0, int16_t(dh), int16_t(dw)}, false, nullptr,
                       w[0], w[1], w[2], w[3], w[4]);
  std::vector<uint8_t> rgb(size_t(dw) * size_t(dh) * 3);
  std::vector<uint32_t> row(static_cast<size_t>(dw));
  for (int32_t y = 0; y < dh; ++y) {
    ReadPictureRow(target->colour_plane.GetPicture(), y, 0, dw, row.data());
    for (int32_t x = 0; x < dw; ++x)
      for (int c = 0; c < 3; ++c)
        rgb[(size_t(y) * size_t(dw) + size_t(x)) * 3 + size_t(c)] =
            uint8_t(row[size_t(x)] >> (16 - 8 * c));
  }
  release_layer(target);
  release_layer(colours);
  if (!bw_tools::write_png_file(out, dw, dh, 3, rgb.data())) {
    std::fprintf(stderr, "apcli: %s: cannot be written\n", out.c_str());
    return 1;
  }
  std::printf("matched=%dx%d\n", dw, dh);
  return 0;
}

// The application started headless in a home folder of its own, removed
// with it; the documents it opens are its own.
class HeadlessApplication {
 public:
  HeadlessApplication() = default;
  HeadlessApplication(const HeadlessApplication&) = delete;
  HeadlessApplication& operator=(const HeadlessApplication&) = delete;
  ~HeadlessApplication() {
    if (started_) end_application(false);
    std::error_code ec;
    if (!home_.empty()) std::filesystem::remove_all(home_, ec);
  }

  // False, with the reason on stderr, when it cannot start.
  bool Start() {
    std::string folder = (std::filesystem::temp_directory_path() / "apcli-XXXXXX").string();
    std::string error;
    if (mkdtemp(folder.data()) == nullptr || !use_home(folder, &error)) {
      std::fprintf(stderr, "apcli: %s: no private home folder can be made\n", folder.c_str());
      return false;
    }
    home_ = folder;
    (void)Quarn::Brushwerk::choose_configuration_for_run(Quarn::Brushwerk::Configuration::kFull);
    // Nobody answers a question here: alerts are logged, never shown.
    set_startup_alert_log(true, "");
    InstallResourceFlippers();
    set_progress_suppressed(true);
    started_ = InitToolbox() && StartApplication();
    if (!started_) {
      std::fprintf(stderr, "apcli: the application does not start (start-up phase failed)\n");
      return false;
    }
    return true;
  }

  // The picture opened as the current document; null, with the reason on
  // stderr, when it cannot be.
  canvas* Open(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
      std::fprintf(stderr, "apcli: %s: no such file\n", path.c_str());
      return nullptr;
    }
    const int32_t not_opened = apple_event_shell_state().documents_not_opened;
    const int32_t damaged = file_command_state().documents_damaged;
    bw::platform::AppleEvent open;
    open.event_class = bw::platform::FourCharCode("aevt");
    open.event_id = kOpenDocumentsEvent;
    bw::platform::AEPutParamDesc(&open, bw::platform::kAEDirectObject,
                                 bw::platform::MakeFileListDesc({path}));
    bw::platform::AEDispatch(open, nullptr);
    canvas* document = get_current_picture();
    if (apple_event_shell_state().documents_not_opened != not_opened ||
        file_command_state().documents_damaged != damaged || document == nullptr) {
      std::fprintf(stderr, "apcli: %s: not a picture the application opens\n", path.c_str());
      return nullptr;
    }
    return document;
  }

 private:
  std::string home_;
  bool started_ = false;
};

// The current document written as PNG; false with the reason on stderr.
bool save_png(const std::string& out) {
  canvas* document = get_current_picture();
  if (document == nullptr) {
    std::fprintf(stderr, "apcli: %s: no document to write\n", out.c_str());
    return false;
  }
  bw::fileio::DocumentSaveRequest request;
  request.path = out;
  request.format = kSavePng;
  const Status saved = bw::fileio::save_document_to(*document, request);
  if (saved.ok()) return true;
  std::fprintf(stderr, "%s\n", status_line("apcli", out, saved).c_str());
  return false;
}

// A number of the command line in [least, most]; false (said on stderr)
// when it is not one.
bool read_number(const std::string& text, double least, double most, double* out) {
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || *end != 0 || !(v >= least && v <= most)) {
    std::fprintf(stderr, "apcli: %s: not a number from %g to %g\n", text.c_str(), least, most);
    return false;
  }
  *out = v;
  return true;
}

int paint_picture(const std::vector<std::string>& args) {
  std::string source;
  std::string out;
  std::string mode;
  double style = 0.0;
  bool json = false;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool has_value = i + 1 < args.size();
    if (a == "--json") {
      json = true;
    } else if (a == "--out" && has_value) {
      out = args[++i];
    } else if (a == "--mode" && has_value) {
      mode = args[++i];
      if (mode != "copy" && mode != "smart" && mode != "random") {
        std::fprintf(stderr, "apcli: %s: not a stroke mode (copy, smart or random)\n",
                     mode.c_str());
        return 2;
      }
    } else if (a == "--style" && has_value) {
      if (!read_number(args[++i], 1, kMaxStyles, &style) || style != std::trunc(style)) return 2;
    } else if (source.empty() && a[0] != '-') {
      source = a;
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  if (source.empty() || out.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  HeadlessApplication app;
  if (!app.Start()) return 1;
  canvas* document = app.Open(source);
  if (document == nullptr) return 1;
  AutoPainting* b = GetAutoPaintingBehavior();
  if (b == nullptr) {
    std::fprintf(stderr, "apcli: auto-painting is not part of this configuration\n");
    return 1;
  }
  if (style > 0.0) {
    auto_painting_sources().style.SetValue(int16_t(style));
    ApplyAutoPaintingStyle(false);
  }
  const int chosen = int(auto_painting_sources().style.GetValue());
  // A run applies its style again as it starts (a played run's speed is
  // 1.0, unpaced): a mode given is the style's own variation, the custom
  // style, as the palette's random-strokes switch makes one.
  if (!mode.empty()) {
    ActivateCustomStyle(true);
    custom_style().strokeMode = mode == "copy"    ? kStrokeModeCopySource
                                : mode == "smart" ? kStrokeModeSmart
                                                  : kStrokeModeCustom;
  }
  b->RunAutoPainting();
  canvas* painted = get_current_picture();
  if (painted == nullptr || !save_png(out)) return 1;
  const char* ran = b->settings.copySource ? "copy" : b->settings.smartStrokes ? "smart" : "random";
  if (json)
    std::printf("{\"width\": %d, \"height\": %d, \"style\": %d, \"mode\": \"%s\"}\n",
                painted->width, painted->height, chosen, ran);
  else
    std::printf("painted=%dx%d style=%d mode=%s\n", painted->width, painted->height, chosen, ran);
  return 0;
}

// "B,C": two numbers from 0 to 100; false (said on stderr) otherwise.
bool read_pair(const std::string& text, double* first, double* second) {
  const size_t comma = text.find(',');
  char* end = nullptr;
  if (comma != std::string::npos) {
    const std::string a = text.substr(0, comma);
    const std::string b = text.substr(comma + 1);
    *first = std::strtod(a.c_str(), &end);
    const bool first_ok = end != a.c_str() && *end == 0 && *first >= 0.0 && *first <= 100.0;
    *second = std::strtod(b.c_str(), &end);
    if (first_ok && end != b.c_str() && *end == 0 && *second >= 0.0 && *second <= 100.0)
      return true;
  }
  std::fprintf(stderr, "apcli: %s: not two numbers B,C from 0 to 100\n", text.c_str());
  return false;
}

// "TYPE,AMOUNT": an edge effect by name and its amount 0..1.
bool read_edge(const std::string& text, int32_t* type, double* amount) {
  static constexpr std::pair<const char*, int32_t> kTypes[] = {{"none", kEdgeNone},
                                                               {"rectangular", kEdgeRectangular},
                                                               {"oval", kEdgeOval},
                                                               {"jagged", kEdgeJagged}};
  const size_t comma = text.find(',');
  const std::string name = text.substr(0, comma);
  for (const auto& [known, code] : kTypes) {
    if (name != known) continue;
    if (comma == std::string::npos) {
      *type = code;
      return true;
    }
    const std::string value = text.substr(comma + 1);
    char* end = nullptr;
    *amount = std::strtod(value.c_str(), &end);
    if (end != value.c_str() && *end == 0 && *amount >= 0.0 && *amount <= 1.0) {
      *type = code;
      return true;
    }
    break;
  }
  std::fprintf(stderr,
               "apcli: %s: not an edge TYPE,AMOUNT (none, rectangular, oval or jagged; 0 to 1)\n",
               text.c_str());
  return false;
}

int underpaint_picture(const std::vector<std::string>& args) {
  std::string source;
  std::string out;
  UnderpaintingSettings wanted;
  int32_t edge = kEdgeNone;
  double edge_amount = 0.25;
  double scheme = 0.0;
  double threads = 0.0;
  bool json = false;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool has_value = i + 1 < args.size();
    struct Shift {
      const char* option;
      double* field;
      double least;
    };
    const Shift shifts[] = {{"--hue", &wanted.hue, -1.0},
                            {"--sat", &wanted.saturation, -1.0},
                            {"--val", &wanted.value, -1.0},
                            {"--smart-blur", &wanted.smartBlur, 0.0}};
    const Shift* shift = nullptr;
    for (const Shift& s : shifts)
      if (a == s.option) shift = &s;
    if (a == "--json") {
      json = true;
    } else if (!has_value && a[0] == '-') {
      std::fputs(kUsage, stderr);
      return 2;
    } else if (shift != nullptr) {
      if (!read_number(args[++i], shift->least, 1.0, shift->field)) return 2;
    } else if (a == "--out") {
      out = args[++i];
    } else if (a == "--bc") {
      if (!read_pair(args[++i], &wanted.brightness, &wanted.contrast)) return 2;
    } else if (a == "--scheme") {
      if (!read_number(args[++i], 0, kColorSchemeSlots, &scheme) || scheme != std::trunc(scheme))
        return 2;
    } else if (a == "--edge") {
      if (!read_edge(args[++i], &edge, &edge_amount)) return 2;
    } else if (a == "--threads") {
      if (!read_number(args[++i], 1, bw::platform::kMaxTeamThreads, &threads) ||
          threads != std::trunc(threads))
        return 2;
    } else if (source.empty() && a[0] != '-') {
      source = a;
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  if (source.empty() || out.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  HeadlessApplication app;
  if (!app.Start()) return 1;
  if (threads > 0.0) omp_set_num_threads(int(threads));
  canvas* document = app.Open(source);
  if (document == nullptr) return 1;
  AutoPainting* run = GetAutoPaintingBehavior();
  UnderpaintingBehavior* underpainting = GetUnderpaintingBehavior();
  if (run == nullptr || underpainting == nullptr) {
    std::fprintf(stderr, "apcli: auto-painting is not part of this configuration\n");
    return 1;
  }
  // The settings all at once: the run's flattened copy of the picture, its
  // clone source, is underpainted with them as it is made, and copying the
  // source paints it back. They are given each time the source image
  // changes, after the style the run applies as it starts has set its own.
  static UnderpaintingBehavior* target = underpainting;
  static UnderpaintingSettings given;
  static int32_t given_scheme = 0;
  static int32_t given_edge = kEdgeNone;
  static double given_amount = 0.0;
  given = wanted;
  given_scheme = int32_t(scheme);
  given_edge = edge;
  given_amount = edge_amount;
  clone_source_image_changed.connect([] {
    target->current = given;
    target->colorScheme = given_scheme;
    target->edgeType = given_edge;
    target->edgeAmount = given_amount;
    underpainting_sliders().edgeAmount = int32_t(std::trunc(given_amount * 65536.0 + 0.5));
  });
  ActivateCustomStyle(true);
  custom_style().strokeMode = kStrokeModeCopySource;
  run->RunAutoPainting();
  canvas* painted = get_current_picture();
  if (painted == nullptr || !save_png(out)) return 1;
  if (json)
    std::printf("{\"width\": %d, \"height\": %d, \"threads\": %d}\n", painted->width,
                painted->height, omp_get_max_threads());
  else
    std::printf("underpainted=%dx%d threads=%d\n", painted->width, painted->height,
                omp_get_max_threads());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (const int answered = bw_tools::answer_help_or_version(argc, argv, "apcli", kUsage);
      answered >= 0)
    return answered;
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() >= 2 && args[0] == "styles" &&
      (args.size() == 2 || (args.size() == 3 && args[2] == "--smart")))
    return list_styles(args[1], args.size() == 3);
  if (args.size() == 2 && args[0] == "settings") return show_settings(args[1]);
  if (!args.empty() && args[0] == "plan") return plan_strokes(args);
  if (!args.empty() && args[0] == "match") return match_colours(args);
  if (!args.empty() && args[0] == "paint") return paint_picture(args);
  if (!args.empty() && args[0] == "underpaint") return underpaint_picture(args);
  std::fputs(kUsage, stderr);
  return 2;
}
