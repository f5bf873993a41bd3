#include "app/framework/wiring.h"

#include "app/brushes/BrushSeams.h"
#include "app/databinding/Attributable.h"
#include "app/databinding/DataSnapshot.h"
#include "app/framework/ExternObject.h"
#include "app/framework/NativePicture.h"
#include "app/framework/Object.h"
#include "app/framework/ObjectFactory.h"
#include "app/framework/PixelHandle.h"
#include "app/framework/XmlNode.h"
#include "app/services/ServiceSeams.h"
#include "platform/seams.h"

namespace {

namespace ut = Quarn::Brushwerk::Utility;

ut::NativePicture* picture_from_pixels(const uint32_t* pixels, int32_t width, int32_t height) {
  return new ut::PixelPicture(pixels, width, height);
}

void delete_picture(ut::NativePicture* picture) {
  delete picture;
}

XmlNode* create_schema_node(const std::string& name) {
  return new XmlNode(name);
}

void set_schema_attribute(XmlNode* node, const std::string& name, const std::string& value) {
  node->SetAttribute(name, value);
}

void add_schema_child(XmlNode* parent, XmlNode* child) {
  parent->AddChild(child);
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

constexpr Quarn::Brushwerk::DataBinding::SchemaNodeOperations kSchemaNodes{
    &create_schema_node, &set_schema_attribute, &add_schema_child};

}  // namespace

void install_framework_services() {
  bw::seams::install(BrushFrameworkServices{&picture_from_pixels, &delete_picture,
                                            &blend_color_into_pixel_handle});
  Quarn::Brushwerk::DataBinding::SetSchemaNodeOperations(&kSchemaNodes);
  fw::FrameworkTreeOperations tree;
  tree.getChildren = &children_of;
  tree.asDataListener = &as_data_listener;
  fw::SetFrameworkTreeOperations(tree);
  fw::RegisterObjectCreator("extern", &extern_creator);
}

void reset_framework_for_tests() {
  Quarn::Brushwerk::DataBinding::SetSchemaNodeOperations(nullptr);
  fw::SetFrameworkTreeOperations(fw::FrameworkTreeOperations{});
  fw::ReleaseObjectFactory();
  fw::ClearExternRegistry();
}
