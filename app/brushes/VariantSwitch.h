// A temporary switch of the brush variant, for painting that chooses its
// own variants (auto-painting) and must leave the user's brush exactly as
// it was: it remembers the current library, category, variant and the
// whole variant record, selects another variant by category and name
// (optionally at another size), and puts everything back on request.
//
// The user's brush is remembered by the first switch only: a second switch
// before restore_variant keeps it, so restoring always returns to the
// user's own variant (remembering again would return to the first switch's
// variant and lose the user's brush). Main thread only. Its user, the
// auto-painting run, is not built yet.
#pragma once

#include <memory>
#include <string>

struct brush_variant;

class brush_variant_switch {
 public:
  brush_variant_switch();
  // Switches at once (see switch_to_variant).
  brush_variant_switch(const std::string& category, const std::string& variant, float size);
  ~brush_variant_switch();
  brush_variant_switch(const brush_variant_switch&) = delete;
  brush_variant_switch& operator=(const brush_variant_switch&) = delete;

  // Copies the current record, names and library.
  void remember_current_variant();
  // Remembers the user's brush when no switch is active, selects the
  // variant in the current library, sets its size when above 0, and
  // activates it. Whether the variant was found.
  bool switch_to_variant(const std::string& category, const std::string& variant, float size);
  // The remembered library, category and variant with the remembered
  // record over it (settings changed after the selection come back too),
  // activated; the switch is over. Nothing when no switch is active.
  void restore_variant();
  bool switched() const { return switched_; }

 private:
  std::unique_ptr<brush_variant> saved_;
  std::string library_;
  std::string category_;
  std::string variant_;
  bool switched_ = false;
};
