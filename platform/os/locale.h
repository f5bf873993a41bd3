// The user's number conventions, read from the environment's locale without
// ever touching the process-wide C or C++ locale (number text elsewhere in
// the program stays locale-independent).
#pragma once

#include <string>

namespace bw::platform {

// The decimal point of the user's numeric locale (LC_ALL, LC_NUMERIC, LANG),
// read through newlocale/nl_langinfo_l. '.' when the locale cannot be loaded
// or its decimal point is not a single byte.
char UserDecimalPoint();

// The decimal point of the named locale ("" means the user's), '.' when the
// locale is not installed or its decimal point is not a single byte.
char DecimalPointOfLocale(const char* localeName);

// The user's locale name for text services (case mapping, collation), taken
// from LC_ALL, LC_CTYPE, then LANG without its encoding and modifier, for
// example "de_DE" from "de_DE.UTF-8@euro". Empty when none is set or the
// value is "C" or "POSIX".
std::string UserLocaleName();

// Tests only: makes UserDecimalPoint answer `c` (0 restores the real answer).
void override_user_decimal_point_for_tests(char c);

}  // namespace bw::platform
