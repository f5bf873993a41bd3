// Attributable objects: the table of named attributes that every
// user-interface object keeps.
//
// An attribute knows how to read its text form from a layout file and what
// type it has. The table applies the attribute texts of one layout element to
// the attributes it holds and describes the attributes as XML Schema
// "xs:attribute" declarations. The table refers to its attributes; it never
// owns them (they are members of the object that registered them).
//
// The schema is written into elements of the small XML element tree
// (app/databinding/XmlNode.h) that the framework's layouts and settings
// files use.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

class XmlNode;

namespace Quarn::Brushwerk::DataBinding {

// The value type of an attribute as XML Schema sees it.
class IAttributeType {
 public:
  virtual ~IAttributeType() = default;
  // "xs:boolean", "xs:long", "xs:float", "xs:double", "xs:string" or a name
  // of the application's own, such as "Object.attributeType.ThumbOrientation".
  virtual std::string GetTypeName() const = 0;
  // True for the built-in XML Schema types, which need no definition.
  virtual bool IsStandardType() const = 0;
  // For an own type, a new element holding its "xs:simpleType" definition
  // (the caller owns it); null for standard types.
  virtual XmlNode* CreateSchemaNode() const = 0;
};

// The untyped face of an attribute.
class IAttribute {
 public:
  virtual ~IAttribute() = default;
  // Parses `text` and applies the value.
  virtual void SetFromText(const std::wstring& text) = 0;
  virtual const IAttributeType& GetType() const = 0;
};

class IAttributable {
 public:
  virtual ~IAttributable() = default;
  // Registers `attribute` under `name`; a later registration of the same
  // name replaces the earlier one.
  virtual void AddAttribute(const std::string& name, IAttribute* attribute) = 0;
  // Appends one "xs:attribute" element per attribute to `parent` and, when
  // `types` is given, collects the definitions of the own types used.
  virtual int32_t WriteSchema(XmlNode* parent, std::map<std::string, XmlNode*>* types) = 0;
};

class Attributable : public IAttributable {
 public:
  Attributable() = default;
  Attributable(const Attributable&) = delete;
  Attributable& operator=(const Attributable&) = delete;
  ~Attributable() override = default;

  void AddAttribute(const std::string& name, IAttribute* attribute) override;

  // Applies the attribute texts of one layout element, in attribute-name
  // order. Afterwards `texts` holds an entry for every attribute of the
  // object (empty text for those it lacked). An empty text leaves its
  // attribute alone; texts naming no attribute are not looked at. A text
  // its attribute cannot read (BadConversion) leaves the attribute as it
  // was and is kept in UnreadAttributes for the reader of the file to
  // report; the others are read all the same. Whatever else an attribute's
  // SetFromText throws passes through.
  void ReadAttributes(std::map<std::string, std::string>& texts);
  // The (name, text) pairs the last ReadAttributes could not read.
  const std::vector<std::pair<std::string, std::string>>& UnreadAttributes() const {
    return unread_;
  }

  // One "xs:attribute" element per attribute, in name order, each with the
  // attributes "name" and "type"; each own type is defined once in `types`
  // (which may be null: then no definition is made). The elements are
  // appended to `parent`, which owns them; the definitions belong to the
  // caller. 0, or kVXErrGeneral when `parent` is null (nothing is written
  // then).
  int32_t WriteSchema(XmlNode* parent, std::map<std::string, XmlNode*>* types) override;

  const std::map<std::string, IAttribute*>& Attributes() const { return attributes_; }

 private:
  std::map<std::string, IAttribute*> attributes_;
  std::vector<std::pair<std::string, std::string>> unread_;
};

}  // namespace Quarn::Brushwerk::DataBinding
