#include "app/fileio/SavePanelModel.h"

#include "app/databinding/FeatureSwitches.h"
#include "app/fileio/DocumentFileDialogs.h"
#include "app/fileio/DocumentFiles.h"
#include "app/fileio/OpenImage.h"

namespace bw::fileio {
namespace {

// The name without the extension of a known save format.
std::string without_format_extension(const std::string& name) {
  for (int16_t code = kSaveNative; code <= kSaveKrz; ++code)
    if (name_has_format_extension(name, code)) return name.substr(0, name.rfind('.'));
  return name;
}

bool format_switched_on(int16_t format) {
  const uint32_t type = file_type_for_save_format(format);
  return type != 0 && feature_switch_on(file_type_feature_key(type));
}

}  // namespace

SavePanelModel::SavePanelModel(const std::string& name, int16_t format, bool has_transparency)
    : name_(name), format_(format), has_transparency_(has_transparency) {
  const SaveDialogOptions& options = save_dialog_options();
  alpha_.on = options.alpha;
  append_ = {true, options.append_extension};
  lower_ = {options.append_extension, options.lower_case};
  embed_.on = options.embed_profile;
  uncompressed_.on = options.uncompressed;
  apply_format_rules(true);
}

SavePanelBox SavePanelModel::box(SavePanelControl control) const {
  return const_cast<SavePanelModel*>(this)->box_ref(control);
}

SavePanelBox& SavePanelModel::box_ref(SavePanelControl control) {
  switch (control) {
    case SavePanelControl::kAlpha:
      return alpha_;
    case SavePanelControl::kAppendExtension:
      return append_;
    case SavePanelControl::kLowerCase:
      return lower_;
    case SavePanelControl::kEmbedProfile:
      return embed_;
    case SavePanelControl::kUncompressed:
      break;
  }
  return uncompressed_;
}

void SavePanelModel::apply_format_rules(bool at_start) {
  const int16_t f = format_;
  if (!format_switched_on(f)) {
    uncompressed_ = {false, true};
    alpha_ = {false, false};
    embed_ = {false, false};
    return;
  }
  const bool embeddable =
      f == kSaveNative || f == kSaveTiff || f == kSavePng || f == kSavePhotoshop || f == kSaveJpeg;
  embed_ = embeddable ? SavePanelBox{true, embed_.on} : SavePanelBox{false, false};
  if (f == kSaveNative || f == kSavePhotoshop)
    uncompressed_.enabled = true;
  else
    uncompressed_ = {false, !(f == kSaveGif || f == kSaveJpeg)};
  if (f == kSaveNative) {
    alpha_ = {false, true};
  } else if (f == kSaveTiff || f == kSavePhotoshop || (at_start && f == kSavePng)) {
    alpha_.enabled = true;
  } else if (f == kSavePng) {
    alpha_ = {true, has_transparency_};
  } else if (!at_start && f == kSaveTarga && feature_switch_on("ft_Targa")) {
    alpha_ = {has_transparency_, has_transparency_};
  } else {
    alpha_ = {false, false};
  }
}

void SavePanelModel::choose_format(int16_t format) {
  format_ = format;
  alpha_.on = true;
  if (append_.on) {
    if (carries_) {
      name_ = without_format_extension(name_);
      carries_ = false;
    }
    if (!name_has_format_extension(name_, format_)) {
      name_ = append_format_extension(name_, format_, lower_.on);
      carries_ = true;
    }
  }
  apply_format_rules(false);
}

void SavePanelModel::click(SavePanelControl control) {
  SavePanelBox& b = box_ref(control);
  if (!b.enabled) return;
  b.on = !b.on;
  if (control == SavePanelControl::kAppendExtension) {
    lower_.enabled = append_.on;
    if (append_.on) {
      if (!name_has_format_extension(name_, format_))
        name_ = append_format_extension(without_format_extension(name_), format_, lower_.on);
      carries_ = true;
    } else if (carries_) {
      name_ = without_format_extension(name_);
      carries_ = false;
    }
  } else if (control == SavePanelControl::kLowerCase && append_.on && carries_) {
    name_ = append_format_extension(without_format_extension(name_), format_, lower_.on);
  }
}

void SavePanelModel::fit_name() {
  name_ = fit_save_name(name_, format_, append_.on);
}

void SavePanelModel::store_options() const {
  SaveDialogOptions& options = save_dialog_options();
  options.alpha = alpha_.on;
  options.append_extension = append_.on;
  options.lower_case = lower_.on;
  options.embed_profile = embed_.on;
  options.uncompressed = uncompressed_.on;
}

}  // namespace bw::fileio
