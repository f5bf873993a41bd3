#include "app/databinding/KeyedValue.h"

#include <gtest/gtest.h>

#include <string>

using Quarn::Brushwerk::DataBinding::GetKeyedValue;

TEST(KeyedValue, TakesTheTrimmedTextBetweenKeyAndDelimiter) {
  struct Case {
    const char* text;
    const char* key;
    char delimiter;
    bool found;
    const char* out;
  };
  const Case cases[] = {
      {"proxy function='Lock';", "function='", '\'', true, "Lock"},
      {"automatic < bool > x = 1 ;", ">", '=', true, "x"},
      {"a= b c ;x=2;", "=", ';', true, "b c"},       // first key only
      {"f='  ' g='x'", "f='", '\'', false, "kept"},  // only spaces
      {"f='x", "f='", '\'', false, "kept"},          // no delimiter after the key
      {"x='a' f", "f='", '\'', false, "kept"},       // no key
      {"f=''", "f='", '\'', false, "kept"},          // empty
      {"\tf=' a\t '", "f='", '\'', true, "a\t"},     // only U+0020 is trimmed
      // A layout's binding text.
      {"data-source: brush-size ;", "data-source:", ';', true, "brush-size"},
      {"data-source: brush-size", "data-source:", ';', false, "kept"},
      {"data-source:   ;", "data-source:", ';', false, "kept"},
  };
  for (const Case& c : cases) {
    std::string out = "kept";
    EXPECT_EQ(GetKeyedValue(c.text, c.key, c.delimiter, out), c.found) << c.text;
    EXPECT_EQ(out, c.out) << c.text;
  }
}
