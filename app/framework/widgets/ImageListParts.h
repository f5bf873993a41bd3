// What the two picture lists ("imagelist", "simpleimagelist") share: the
// entry list's source type, the caption label and group box they make beside
// themselves, binding the entries' source (or waiting for it), and taking an
// entry button down again. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "app/databinding/DataSource.h"
#include "app/databinding/EventResponder.h"
#include "app/framework/NativePicturePromise.h"
#include "app/framework/Object.h"

namespace Quarn::Brushwerk::Framework {

class Button;

namespace ImageListParts {

using PromiseList = std::vector<Utility::NativePicturePromise>;
using PromiseListSource = DataBinding::TypedDataSource<PromiseList>;

// The label height of a captioned list: the menu-bar height in layout units.
int32_t CaptionLabelHeight();

// A "label" with `caption` under `parent`, not flowable; null when the
// factory makes none.
IFrameworkObject* MakeCaptionLabel(IFrameworkObject* parent, const std::wstring& caption);
// The list's caption label, made once in `parent` while `caption` is not
// empty; `height` is the label's height then, else 0.
void EnsureCaptionLabel(IFrameworkObject* parent, const std::wstring& caption,
                        IFrameworkObject*& label, int32_t& height);

// A created, not flowable "groupbox" under `parent`; null when the factory
// makes none.
IFrameworkObject* MakeGroupBox(IFrameworkObject* parent);

// Listens to the source `name` (told at once), or waits for a source of that
// name to be made. Nothing for an empty name.
void BindContentSource(const std::string& name, DataBinding::IDataListener* listener);
// The list goes: a wait still parked under some name must not outlive it.
void StopWaitingForContent(DataBinding::IDataListener* listener);

// Hides the button, takes it out of its parent and of `selection`'s
// listeners, and destroys it.
void DisposeEntryButton(Button* button, DataBinding::IDataSource* selection);

// The responder an "onClick" text names: only "event-responder:" texts name
// one.
DataBinding::IEventResponder* FindClickResponder(const std::string& text);

}  // namespace ImageListParts

}  // namespace Quarn::Brushwerk::Framework
