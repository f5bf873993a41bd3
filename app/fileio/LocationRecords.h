// Location records: the small maps of named texts in which the file-dialog
// locations keep their folders, and their text form in the preferences.
//
// A record's text is its entries in key order, each key and then its value
// written as "<" count ">" text, where the count is the number of characters
// (code points, not bytes) of the text; no separators, no terminator, so an
// empty record is the empty text. Only the counts delimit the texts: keys
// and values may hold "<" and ">" themselves.
//
// The conversion policy below makes DataSource<LocationRecord> a persistent
// source like any other (its element lies under the source's name in the
// default preferences file). Include this header wherever such a source is
// made. Main thread only.
#pragma once

#include <map>
#include <string>

#include "app/databinding/ConversionPolicy.h"
#include "foundation/TVXStringUTF8.h"

namespace bw::fileio {

using LocationRecord = std::map<TVXStringUTF8, TVXStringUTF8>;

// The text form of a record.
std::wstring LocationRecordToText(const LocationRecord& record);
// Reads a text form; throws QrnPref::Detail::BadConversion when a count is
// missing, is not a decimal number or runs past the end, and when a key has
// no value. A key given twice keeps its later value.
LocationRecord LocationRecordFromText(const std::wstring& text);

}  // namespace bw::fileio

namespace QrnPref::Detail {

template <>
class ConversionPolicy<bw::fileio::LocationRecord>
    : public ValueConversionPolicy<bw::fileio::LocationRecord,
                                   ConversionPolicy<bw::fileio::LocationRecord>> {
 public:
  static std::wstring Write(const bw::fileio::LocationRecord& record) {
    return bw::fileio::LocationRecordToText(record);
  }
  static bw::fileio::LocationRecord Read(const std::wstring& text) {
    return bw::fileio::LocationRecordFromText(text);
  }
};

}  // namespace QrnPref::Detail
