// The start-up benchmark's yardstick: a program that loads every shared
// library the application loads and does nothing else. Each library gives
// one symbol whose address the program keeps, so a linker dropping unused
// libraries (--as-needed) keeps them all; nothing is called.
#if BW_HAVE_X11
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XShm.h>
#if BW_HAVE_XRENDER
#include <X11/extensions/Xrender.h>
#endif
#endif
#include <cairo.h>
#include <expat.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include <hwy/targets.h>
#include <jpeglib.h>
#include <lcms2.h>
#include <omp.h>
#include <pixman.h>
#include <png.h>
#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <zlib.h>

#include <poppler-version.h>
#include <cstdio>
#include <pugixml.hpp>
#include FT_FREETYPE_H

namespace startup_idle_program_detail {

using Entry = void (*)();

template <typename F>
Entry entry(F* f) {
  return reinterpret_cast<Entry>(f);
}

}  // namespace startup_idle_program_detail

int main(int argc, char**) {
  using startup_idle_program_detail::entry;
  using startup_idle_program_detail::Entry;
  // Volatile: the table is kept, and so is every symbol it names.
  static volatile Entry kept[] = {
    entry(&omp_get_max_threads),
    entry(&u_charType),
    entry(&ucol_open),
    entry(&XML_ParserCreate),
    entry(&FT_Init_FreeType),
    entry(&FcGetVersion),
    entry(&cmsGetEncodedCMMversion),
    entry(&poppler::version_string),
    entry(&pixman_version),
    entry(&cairo_version),
#if BW_HAVE_X11
    entry(&XIQueryVersion),
    entry(&XShmQueryExtension),
#if BW_HAVE_XRENDER
    entry(&XRenderQueryExtension),
#endif
    entry(&XOpenDisplay),
#endif
    entry(&hwy::SupportedTargets),
    entry(&png_access_version_number),
    entry(&zlibVersion),
    entry(&jpeg_std_error),
  };
  // A pugixml document is a class: its constructor is the symbol kept.
  if (argc > 99) {
    pugi::xml_document document;
    std::printf("%p %d\n", static_cast<void*>(&document), int(sizeof kept));
  }
  return kept[0] == nullptr ? 1 : 0;
}
