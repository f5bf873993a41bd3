// The save panel of the older save dialog, as a model: its five check boxes
// (alpha, append extension, lower case, embed profile, uncompressed), which
// of them the chosen format allows, and what choosing a format or clicking
// a box does to the options and to the file name. The panel's window
// routes its events here and shows the state it answers.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

namespace bw::fileio {

struct SavePanelBox {
  bool enabled = false;
  bool on = false;
  bool operator==(const SavePanelBox&) const = default;
};

enum class SavePanelControl { kAlpha, kAppendExtension, kLowerCase, kEmbedProfile, kUncompressed };

class SavePanelModel {
 public:
  // The panel as the dialog starts: the document's name and save format,
  // whether the document has transparency (one mask channel holding pixels
  // or a transparent background).
  // The options start from save_dialog_options().
  SavePanelModel(const std::string& name, int16_t format, bool has_transparency);

  // A format chosen in the pop-up: alpha goes on, the name's extension
  // follows the format while append extension is on, then the format's
  // rules apply.
  void choose_format(int16_t format);
  // A click on a box that is enabled.
  void click(SavePanelControl control);
  // The name as every event leaves it: cut to 100 characters (the format's
  // extension kept when it carries it).
  void fit_name();

  const std::string& name() const { return name_; }
  int16_t format() const { return format_; }
  // The name ends in the format's extension that the panel put there.
  bool name_carries_extension() const { return carries_; }
  SavePanelBox box(SavePanelControl control) const;
  // Writes the boxes back into save_dialog_options() (the dialog's OK).
  void store_options() const;

 private:
  void apply_format_rules(bool at_start);
  SavePanelBox& box_ref(SavePanelControl control);

  std::string name_;
  int16_t format_;
  bool has_transparency_;
  bool carries_ = true;
  SavePanelBox alpha_, append_, lower_, embed_, uncompressed_;
};

}  // namespace bw::fileio
