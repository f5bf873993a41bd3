// apcli: the auto-painting's files headless, read as the application reads
// them.
//
//   apcli styles DIR [--smart]   the style files of DIR (smart-stroke
//                                styles with --smart), one line a style in
//                                the order they are numbered
//   apcli settings FILE          an 'APST' block saved as a file: its fields
//   apcli --help | --version
//
// A folder or file that cannot be read is one line on stderr,
// "apcli: FILE: reason". Exit status: 0 on success, 1 when nothing could be
// read, 2 on a usage error.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/autopaint/AutoPaintingSettings.h"
#include "app/autopaint/StyleFiles.h"
#include "tools/tool_options.h"

namespace {

using namespace bw::autopaint;

constexpr char kUsage[] =
    "usage: apcli styles DIR [--smart]\n"
    "       apcli settings FILE\n"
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
  std::fputs(kUsage, stderr);
  return 2;
}
