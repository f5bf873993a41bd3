// The object through which a modal dialog takes the clicks on a document
// while it runs (placing a point, picking a colour, drawing a region). The
// dialog attaches its delegate to the document's edit area; while the
// dialog's modal run holds the menus off (disable_menus), a click on that
// edit area goes to the delegate's HandleEvent instead of the current tool.
// Destroying the delegate detaches it.
//
// Life in a dialog: create the delegate, show the dialog and switch the
// menus off, Attach it to the current edit area with the dialog as owner,
// run the modal loop, then destroy the delegate.
//
// The edit area keeps one delegate at a time; a delegate attached over
// another (a dialog nested in a dialog) remembers it, and detaching gives
// the area back the one it held before, so the outer dialog keeps its
// clicks. A delegate buried under a newer one detaches from the chain
// without touching what the area holds. An edit area destroyed before its
// delegates leaves each of them detached, never pointing at it.
//
// Main thread only.
#pragma once

#include <cstdint>

class BwrkEditArea;
struct DocEventContext;

class IEventDelegate {
 public:
  IEventDelegate() = default;
  virtual ~IEventDelegate();
  IEventDelegate(const IEventDelegate&) = delete;
  IEventDelegate& operator=(const IEventDelegate&) = delete;

  // Stores the area and the owner (a dialog's reference, which the delegate
  // uses to draw in the dialog again after drawing in the document) and
  // hands the delegate to the area; a null area stores nothing in any area.
  // A delegate attached elsewhere is detached from there first.
  void Attach(BwrkEditArea* area, uintptr_t owner);
  // A click on the document during the modal run.
  virtual void HandleEvent(const DocEventContext& context) = 0;

  BwrkEditArea* edit_area() const { return edit_area_; }
  uintptr_t owner() const { return owner_; }

 private:
  friend class BwrkEditArea;
  void Detach();

  BwrkEditArea* edit_area_ = nullptr;
  // The delegate the area held when this one was attached.
  IEventDelegate* previous_ = nullptr;
  uintptr_t owner_ = 0;
};
