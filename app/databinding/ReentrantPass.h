// One running pass over an object's listeners or responders, for objects a
// listener may destroy from inside the pass.
//
// Passes nest (a listener may start another pass on the same object); the
// object keeps the innermost one, and its destructor calls
// ReentrantPass::OwnerDestroyed so that no running pass touches it again.
#pragma once

namespace Quarn::Brushwerk::DataBinding {

class ReentrantPass {
 public:
  // Starts a pass on the object whose innermost pass is `innermost`.
  explicit ReentrantPass(ReentrantPass*& innermost) : innermost_(innermost), outer_(innermost) {
    innermost = this;
  }
  ~ReentrantPass() {
    if (!destroyed_) innermost_ = outer_;
  }
  ReentrantPass(const ReentrantPass&) = delete;
  ReentrantPass& operator=(const ReentrantPass&) = delete;

  // True once the object was destroyed during the pass.
  bool destroyed() const { return destroyed_; }

  // Marks every running pass of a destroyed object.
  static void OwnerDestroyed(ReentrantPass* innermost) {
    for (ReentrantPass* p = innermost; p != nullptr; p = p->outer_) p->destroyed_ = true;
  }

 private:
  ReentrantPass*& innermost_;
  ReentrantPass* outer_;
  bool destroyed_ = false;
};

}  // namespace Quarn::Brushwerk::DataBinding
