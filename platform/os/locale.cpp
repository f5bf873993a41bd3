#include "platform/os/locale.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdlib>
#include <cstring>

namespace bw::platform {

namespace {
char g_decimalOverride = 0;
}

char DecimalPointOfLocale(const char* localeName) {
  locale_t loc = newlocale(LC_NUMERIC_MASK, localeName ? localeName : "", static_cast<locale_t>(0));
  if (loc == static_cast<locale_t>(0)) return '.';
  const char* radix = nl_langinfo_l(RADIXCHAR, loc);
  char result = '.';
  if (radix && radix[0] != 0 && radix[1] == 0 && static_cast<unsigned char>(radix[0]) < 0x80)
    result = radix[0];
  freelocale(loc);
  return result;
}

char UserDecimalPoint() {
  if (g_decimalOverride != 0) return g_decimalOverride;
  return DecimalPointOfLocale("");
}

void override_user_decimal_point_for_tests(char c) {
  g_decimalOverride = c;
}

std::string UserLocaleName() {
  const char* vars[] = {"LC_ALL", "LC_CTYPE", "LANG"};
  for (const char* var : vars) {
    const char* v = std::getenv(var);
    if (!v || !*v) continue;
    std::string name(v);
    size_t cut = name.find_first_of(".@");
    if (cut != std::string::npos) name.resize(cut);
    if (name == "C" || name == "POSIX") return std::string();
    return name;
  }
  return std::string();
}

}  // namespace bw::platform
