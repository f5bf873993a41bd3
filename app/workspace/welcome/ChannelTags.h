// The welcome frames' channel addresses. A welcome page may name its online
// content by the word "channeltag" instead of an address; the frame-control
// command then asks the frame's channel tag for the address configured in
// section "TokenizedURL" of the string tables (keys "LeftWelcome" and
// "RightWelcome"), so that each localisation can point its frames elsewhere.
// Every "<LangCode>" in the configured text becomes the current language
// code (app/services/LanguageSelection.h).
//
// Tags hold nothing and are made on the stack where they are used:
//
//   TVXStringUTF8 address;
//   if (CLeftChannelTag().Resolve(address)) ...
//
// An entry that is missing or empty resolves to nothing and leaves the
// address as it was: the frame then has no online address. Main thread only
// (the string tables are).
#pragma once

#include "foundation/TVXStringUTF8.h"

class CChannelTag {
 public:
  virtual ~CChannelTag() = default;
  // The subclass's channel; true when an address was found.
  virtual bool Resolve(TVXStringUTF8& address) = 0;
  // The common resolution of the channel `name` (a "TokenizedURL" key).
  virtual bool ResolveTag(const char* name, TVXStringUTF8& address);
};

class CLeftChannelTag : public CChannelTag {
 public:
  bool Resolve(TVXStringUTF8& address) override { return ResolveTag("LeftWelcome", address); }
};

class CRightChannelTag : public CChannelTag {
 public:
  bool Resolve(TVXStringUTF8& address) override { return ResolveTag("RightWelcome", address); }
};
