// printcli: prints an image file headless through the application's print
// command, its print dialog answered from the command line.
//
//   printcli FILE [--type 2|3|4] [--fit] [--pages FIRST-LAST]
//                 [--pdf OUT.pdf | --preview | --printer NAME] [--no-deliver]
//
// The image is opened by its name's ending, by the registered format whose
// extensions name it (.tif/.tiff, .png, .jpg/.jpeg, .psd, .rif/.riff). The print file is written in
// the private print folder and handed to the destination (a preview is only recorded, never shown).
// The report names the print file, the destination, what was shown and the result code of the print
// command; the exit status is 0 when that code is 0, 1 otherwise, 2 on a usage error.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/document/model/Picture.h"
#include "app/formats/registry/FormatRegistry.h"
#include "app/printing/PrintCommand.h"
#include "app/printing/SeparationTables.h"
#include "app/services/InterfaceState.h"
#include "app/shell/shell_wiring.h"
#include "foundation/TVXiostream.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/paths.h"
#include "platform/os/printing.h"
#include "rip/StartupRip.h"
#include "rip/Tiles.h"
#include "tools/tool_options.h"
#include "tools/tool_resources.h"

namespace {

struct Answers {
  int32_t type = 2;
  bool fit = false;
  int32_t first = 1, last = 9999;
  bw::platform::PrintDestination destination = bw::platform::PrintDestination::kPreview;
  std::string target;
};

Answers& answers() {
  static Answers a;
  return a;
}

// The print dialog, answered as the command line says.
int answer_print_dialog(bw::platform::PrintDialogKind kind, bw::platform::PageFormat&,
                        bw::platform::PrintSettings& settings) {
  if (kind != bw::platform::PrintDialogKind::kPrint) return 1;
  const Answers& a = answers();
  settings.custom[kPrintKeyPrintType] = a.type;
  settings.custom[kPrintKeySizeToFit] = a.fit;
  settings.first_page = a.first;
  settings.last_page = a.last;
  settings.destination = a.destination;
  if (a.destination == bw::platform::PrintDestination::kFile) {
    settings.file_path = a.target;
    settings.file_format = "application/pdf";
  } else if (a.destination == bw::platform::PrintDestination::kPrinter) {
    settings.printer = a.target;
  }
  return 1;
}

// The file through the registered format its content (else its name's
// ending) selects.
canvas* open_image(const std::string& path) {
  const ImageFormat* format = image_format_for_file(path);
  if (format == nullptr || format->open == nullptr) return nullptr;
  return format->open(path, FormatOpenOptions{}).document;
}

constexpr const char* kUsage =
    "usage: printcli FILE [--type 2|3|4] [--fit] [--pages FIRST-LAST]\n"
    "                [--pdf OUT.pdf | --preview | --printer NAME] [--no-deliver]\n"
    "       printcli --help | --version\n";

int usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (const int done = bw_tools::answer_help_or_version(argc, argv, "printcli", kUsage); done >= 0)
    return done;
  std::string file;
  bool deliver = true;
  Answers& a = answers();
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--fit") {
      a.fit = true;
    } else if (arg == "--no-deliver") {
      deliver = false;
    } else if (arg == "--preview") {
      a.destination = bw::platform::PrintDestination::kPreview;
    } else if ((arg == "--type" || arg == "--pages" || arg == "--pdf" || arg == "--printer") &&
               i + 1 < argc) {
      const std::string v = argv[++i];
      if (arg == "--type") {
        a.type = std::atoi(v.c_str());
        if (a.type < 2 || a.type > 4) return usage();
      } else if (arg == "--pages") {
        if (std::sscanf(v.c_str(), "%d-%d", &a.first, &a.last) != 2) return usage();
      } else if (arg == "--pdf") {
        a.destination = bw::platform::PrintDestination::kFile;
        a.target = v;
      } else {
        a.destination = bw::platform::PrintDestination::kPrinter;
        a.target = v;
      }
    } else if (!arg.empty() && arg[0] == '-') {
      return usage();
    } else if (file.empty()) {
      file = arg;
    } else {
      return usage();
    }
  }
  if (file.empty()) return usage();
  set_silent_mode(true);
  wire_application();
  if (!StartRasterLibrary()) {
    std::fprintf(stderr, "printcli: the tile store does not start\n");
    return 1;
  }
  // Watercolour washes are laid over by dye absorption, which merges
  // through the pigment tables: without them a wash would vanish.
  if (!kPigmentTablesPhase.run()) {
    std::fprintf(stderr, "printcli: the pigment tables cannot be made\n");
    return 1;
  }
  // The PostScript fragments live in the application's resource file.
  const ResFileRefNum app_file = bw_tools::open_application_resources();
  // Plates convert through the shipped separations; without them the print
  // command refuses the job and says why.
  if (a.type == 3) bw_tools::load_shipped_separations(app_file);
  canvas* c = open_image(file);
  if (c == nullptr) {
    std::fprintf(stderr, "printcli: cannot open %s\n", file.c_str());
    return 1;
  }
  bw::platform::SetPrintDialogRunner(&answer_print_dialog);
  const int16_t result = print_document(c, true, deliver, true);
  const PrintTempFolder& t = print_temp_folder();
  std::printf("print folder: %s\n", t.folder.c_str());
  std::printf("print file: %sps_print%d.ps\n", t.folder.c_str(), (t.counter - 1) % 5);
  static const char* const kDestinations[] = {"", "printer", "file", "preview"};
  std::printf("destination: %s%s%s\n", kDestinations[int(a.destination)],
              a.target.empty() ? "" : " ", a.target.c_str());
  if (!last_preview_request().empty())
    std::printf("preview shown: %s\n", last_preview_request().c_str());
  std::printf("result: %d\n", result);
  release_picture(c);
  // The print files stay for the caller to inspect.
  print_temp_folder().folder.clear();
  return result == 0 ? 0 : 1;
}
