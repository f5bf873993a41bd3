// The open panel's information about the selected file: its size in pixels,
// the memory it takes when open, and its format's name. The texts come from string table 1 (the
// format names of a few formats from table 400); the sizes from the format's probe or, for native
// files, from the native header.
//
// Movies and frame stacks have no probe in this program yet: their size
// texts (and frame count) stay empty and only the format name, which says
// so, is shown.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace bw::fileio {

struct OpenPanelInfo {
  std::string dimensions;  // "<width> x <height> pixels"
  std::string memory;      // kilobytes when open
  std::string format;      // the format's name
  bool operator==(const OpenPanelInfo&) const = default;
};

// A string-table template filled in order: each "%d" or "%ld" takes the
// next number, each "%s" the next text; anything else, other "%" included,
// stays as it is (the template is never handed to printf).
std::string fill_text_template(const std::string& form, std::initializer_list<int64_t> numbers,
                               std::initializer_list<std::string> texts = {});

// The texts for the file at `path` of Finder type `type` (or the type its
// name's extension gives). All empty for a type of no format, a format
// switched off, or a file that cannot be opened for reading.
OpenPanelInfo describe_open_file(const std::string& path, uint32_t type);

// The type the open panel describes a selected file by: its Finder type,
// or the type its name's extension gives when the Finder type is not one of
// the dialog's open types.
uint32_t open_panel_file_type(const std::string& path, const std::vector<uint32_t>& open_types);

// The open dialog's cache of the file last described: the texts are built
// again only when the selection changes. A new dialog starts empty.
class OpenPanelDescriber {
 public:
  // True when the texts were rebuilt (`*info` then holds them).
  bool update(const std::string& path, uint32_t type, OpenPanelInfo* info);
  void clear();

 private:
  // 'BOOF' never names a file type, so the first selection always
  // describes.
  uint32_t type_ = 0x424F4F46;
  std::string path_;
};

}  // namespace bw::fileio
