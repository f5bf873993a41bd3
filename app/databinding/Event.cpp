#include "app/databinding/Event.h"

#include <map>
#include <vector>

#include "app/databinding/PaletteObjectProxy.h"
#include "app/databinding/SharedNames.h"

namespace Quarn::Brushwerk::DataBinding {

namespace {

// Which events hold each responder, so that a responder that goes away can
// leave them. Never destroyed: static responders and events die at exit in
// any order.
std::map<IEventResponder*, std::set<Event*>>& Holders() {
  static auto* holders = new std::map<IEventResponder*, std::set<Event*>>;
  return *holders;
}

}  // namespace

IEventResponder::~IEventResponder() {
  auto& holders = Holders();
  auto it = holders.find(this);
  if (it == holders.end()) return;
  for (Event* event : it->second) event->responders_.erase(this);
  holders.erase(it);
}

Event::~Event() {
  ReentrantPass::OwnerDestroyed(activePass_);
  auto& holders = Holders();
  for (IEventResponder* responder : responders_) {
    auto it = holders.find(responder);
    if (it == holders.end()) continue;
    it->second.erase(this);
    if (it->second.empty()) holders.erase(it);
  }
}

void Event::Fire(IEventSender* sender) {
  Fire(sender, nullptr);
}

void Event::Fire(IEventSender* sender, IEventArguments* arguments) {
  if (responders_.empty()) return;
  ReentrantPass pass(activePass_);
  const std::vector<IEventResponder*> snapshot(responders_.begin(), responders_.end());
  for (IEventResponder* responder : snapshot) {
    if (pass.destroyed()) return;
    if (!responders_.contains(responder)) continue;  // removed during this firing
    responder->HandleEvent(this, sender, arguments);
  }
}

void Event::AddResponder(IEventResponder* responder) {
  if (responder == nullptr) return;
  responders_.insert(responder);
  Holders()[responder].insert(this);
}

void Event::RemoveResponder(IEventResponder* responder) {
  if (responders_.erase(responder) == 0) return;
  auto& holders = Holders();
  auto it = holders.find(responder);
  if (it == holders.end()) return;
  it->second.erase(this);
  if (it->second.empty()) holders.erase(it);
}

bool AttachResponderByName(EventResponderRegistry*, const std::string& name, IEvent* event) {
  std::string bare = name;
  if (bare.find(kEventResponderPrefix) != std::string::npos)
    bare.erase(0, kEventResponderPrefix.size());
  IEventResponder* responder = FindResponderByName(GetEventResponderRegistry(), bare);
  if (responder == nullptr || event == nullptr) return false;
  event->AddResponder(responder);
  return true;
}

IEventResponder* FindResponderByName(EventResponderRegistry* registry, const std::string& name) {
  if (registry == nullptr) registry = GetEventResponderRegistry();
  if (IEventResponder* registered = registry->Find(name)) return registered;
  return CreateProxyEvent(GetEventProxySet(), name);
}

}  // namespace Quarn::Brushwerk::DataBinding
