#include "app/framework/framework_wiring.h"

#include <memory>

#include "app/brushes/BrushPreviewSeams.h"
#include "app/databinding/DataSnapshot.h"
#include "app/databinding/DataSource.h"
#include "app/framework/AppServices.h"
#include "app/framework/ExternObject.h"
#include "app/framework/NativePicture.h"
#include "app/framework/Object.h"
#include "app/framework/ObjectFactory.h"
#include "app/framework/PaletteBackground.h"
#include "app/framework/PixelHandle.h"
#include "app/framework/PresetsSerializer.h"
#include "app/services/ServiceSeams.h"
#include "platform/os/seams.h"

namespace {

namespace ut = Quarn::Brushwerk::Utility;

ut::NativePicture* picture_from_pixels(const uint32_t* pixels, int32_t width, int32_t height) {
  return new ut::PixelPicture(pixels, width, height);
}

void delete_picture(ut::NativePicture* picture) {
  delete picture;
}

namespace fw = Quarn::Brushwerk::Framework;

std::vector<fw::IFrameworkObject*> children_of(fw::IFrameworkObject* object) {
  if (object == nullptr) return {};
  const auto& children = object->GetChildren();
  return {children.begin(), children.end()};
}

Quarn::Brushwerk::DataBinding::IDataListener* as_data_listener(fw::IFrameworkObject* object) {
  return dynamic_cast<Quarn::Brushwerk::DataBinding::IDataListener*>(object);
}

fw::ObjectCreator<fw::ExternObject> extern_creator;
fw::ObjectCreator<fw::PaletteBackground> palette_background_creator;

// A switch any layout may bind to by name for trying a toggle out; never
// kept in the preferences.
std::unique_ptr<Quarn::Brushwerk::DataBinding::DataSource<bool>>& toggle_test_source() {
  static std::unique_ptr<Quarn::Brushwerk::DataBinding::DataSource<bool>> source;
  return source;
}

}  // namespace

void install_framework_services() {
  bw::seams::install(BrushFrameworkServices{&picture_from_pixels, &delete_picture,
                                            &blend_color_into_pixel_handle});
  fw::FrameworkTreeOperations tree;
  tree.getChildren = &children_of;
  tree.asDataListener = &as_data_listener;
  tree.presetsSerializer = &fw::ProvidePresetsSerializer;
  bw::seams::install(tree);
  // The tags and sources every layout may use, before the first layout is
  // read (the interface layouts phase comes after the wiring).
  fw::RegisterObjectCreator("palette-background", &palette_background_creator);
  fw::RegisterObjectCreator("extern", &extern_creator);
  if (toggle_test_source() == nullptr)
    toggle_test_source() = std::make_unique<Quarn::Brushwerk::DataBinding::DataSource<bool>>(
        "ds-toggle-test", false, false);
}

void reset_framework_for_tests() {
  bw::seams::clear<fw::FrameworkTreeOperations>();
  fw::ReleaseObjectFactory();
  fw::ClearExternRegistry();
  fw::ReleasePresetsSerializers();
  fw::ReleasePresetMembers();
  toggle_test_source().reset();
  reset_palette_background_for_tests();
  reset_pixel_handles_for_tests();
  ShowScrollBars() = false;
}
