#include "app/document/model/FloaterWalk.h"

#include "app/document/model/Picture.h"

namespace {

void walk_tree(cruiser* root, const FloaterVisitor& callback, bool pass_groups) {
  ListLinks* head = child_list(root);
  if (head == nullptr) return;
  for (ListLinks* l = head->next; l != nullptr && l != head;) {
    cruiser* f = floater_of(l);
    l = l->next;  // before the callback, which may unlink f
    if (pass_groups || f->kind != kFloaterGroup) callback(f);
    if (is_container(f)) walk_tree(f, callback, pass_groups);
  }
}

}  // namespace

void for_each_layer_and_group(cruiser* root, const FloaterVisitor& callback) {
  if (root != nullptr) walk_tree(root, callback, true);
}

void for_each_leaf_layer(cruiser* root, const FloaterVisitor& callback) {
  if (root != nullptr) walk_tree(root, callback, false);
}

void walk_selected_layers(cruiser* root, bool inherited, const FloaterVisitor& callback) {
  ListLinks* head = root != nullptr ? child_list(root) : nullptr;
  if (head == nullptr) return;
  for (ListLinks* l = head->next; l != nullptr && l != head;) {
    cruiser* f = floater_of(l);
    l = l->next;
    if (f->kind == kFloaterGroup && f->expanded != 0) {
      walk_selected_layers(f, inherited, callback);
    } else if (f->kind == kFloaterPixel && first_child(f) != nullptr) {
      if (f->selected != 0) {
        callback(f);
        walk_selected_layers(f, true, callback);
      } else {
        walk_selected_layers(f, inherited, callback);
      }
    } else if (f->selected != 0 || inherited) {
      callback(f);
    }
  }
}

void apply_to_selected_layers(const FloaterVisitor& callback) {
  walk_selected_layers(get_current_picture(), false, callback);
}

void for_each_selected_layer(const FloaterVisitor& callback) {
  walk_selected_layers(get_current_picture(), false, callback);
}

// --- Iterator ---

void layer_iter_init(LayerIterator* it, ListLinks* head, bool include_containers, bool forward) {
  *it = LayerIterator{};
  it->level = 0;
  it->heads[0] = head;
  it->positions[0] = head == nullptr ? nullptr : (forward ? head->next : head->previous);
  it->include_containers = include_containers ? 1 : 0;
  it->forward = forward ? 1 : 0;
}

void layer_iter_setup(LayerIterator* it, ListLinks* head, bool include_containers, bool forward) {
  layer_iter_init(it, head, include_containers, forward);
}

namespace {

cruiser* iter_step(LayerIterator* it, bool forward) {
  for (;;) {
    if (it->ended != 0) return nullptr;
    const int L = it->level;
    ListLinks* pos = it->positions[L];
    if (pos == nullptr || pos == it->heads[L]) {
      if (L == 0) return nullptr;
      cruiser* owner = it->owners[L];
      it->level = static_cast<int16_t>(L - 1);
      it->inside_closed = it->saved_closed[L];
      if (!forward && owner->kind == kFloaterPixel) {
        owner->nesting_depth = static_cast<int16_t>(it->level + 1);
        return owner;
      }
      continue;
    }
    cruiser* f = floater_of(pos);
    if (it->inside_closed == 0 && !(L > 0 && it->owners[L]->kind == kFloaterPixel))
      it->effective_selected = f->selected;
    it->positions[L] = forward ? pos->next : pos->previous;
    if (!is_container(f)) {
      f->nesting_depth = static_cast<int16_t>(L + 1);
      return f;
    }
    if (L == kLayerIterLevels - 1) {
      if (f->kind == kFloaterGroup) {
        it->ended = 1;
        return nullptr;
      }
      f->nesting_depth = kLayerIterLevels;
      return f;
    }
    ListLinks* head = child_list(f);
    it->saved_closed[L + 1] = it->inside_closed;
    it->level = static_cast<int16_t>(L + 1);
    it->heads[L + 1] = head;
    it->owners[L + 1] = f;
    it->positions[L + 1] = forward ? head->next : head->previous;
    if (f->kind == kFloaterGroup && f->expanded == 0) it->inside_closed = 1;
    const bool give = forward ? (it->include_containers != 0 || f->kind == kFloaterPixel)
                              : it->include_containers != 0;
    if (give) {
      f->nesting_depth = it->level;
      return f;
    }
  }
}

}  // namespace

cruiser* layer_iter_next(LayerIterator* it) {
  return iter_step(it, true);
}

cruiser* layer_iter_next_backward(LayerIterator* it) {
  return iter_step(it, false);
}

cruiser* next_pixel_layer_backward(LayerIterator* it) {
  for (;;) {
    cruiser* f = layer_iter_next_backward(it);
    if (f == nullptr || f->kind == kFloaterPixel) return f;
  }
}

cruiser* iter_outermost_closed_group(const LayerIterator* it, cruiser* fallback) {
  for (int k = 1; k <= it->level; ++k) {
    cruiser* owner = it->owners[k];
    if (owner != nullptr && owner->kind == kFloaterGroup && owner->expanded == 0) return owner;
  }
  return fallback;
}

cruiser* iter_top_level_item(const LayerIterator* it, cruiser* last) {
  return it->level == 0 ? last : it->owners[1];
}

cruiser* find_top_level_floater(cruiser* root, const cruiser* floater) {
  ListLinks* head = root != nullptr ? child_list(root) : nullptr;
  if (head == nullptr || floater == nullptr) return nullptr;
  LayerIterator it;
  layer_iter_init(&it, head, true, false);
  while (cruiser* f = layer_iter_next_backward(&it)) {
    if (f == floater) return iter_top_level_item(&it, f);
  }
  return nullptr;
}

void clear_selected_in_tree(cruiser* root) {
  for_each_layer_and_group(root, [](cruiser* f) { f->selected = 0; });
}

// --- Names ---

void make_unique_layer_name(cruiser* document, const unsigned char* name_template,
                            TVXStringUTF8& out) {
  TVXStringUTF8 text(name_template);
  const TVXStringUTF8 marker("%d");
  uint32_t number = 1;
  if (document != nullptr) {
    const int32_t at = text.Find(marker, 0);
    if (at < 0) return;
    const TVXStringUTF8 prefix = text.Substring(0, static_cast<uint32_t>(at));
    const TVXStringUTF8 suffix = text.Substring(static_cast<uint32_t>(at) + 2, text.Length());
    const uint32_t plen = prefix.Length();
    const uint32_t slen = suffix.Length();
    uint32_t maximum = 0;
    for_each_layer_and_group(document, [&](cruiser* f) {
      const TVXStringUTF8& x = f->name;
      const uint32_t xlen = x.Length();
      if (plen != 0 && (xlen < plen || x.Substring(0, plen) != prefix)) return;
      uint32_t end = xlen;
      if (slen != 0) {
        if (xlen < slen) return;
        const int32_t s = x.Find(suffix, xlen - slen);
        if (s < 0) return;
        end = static_cast<uint32_t>(s);
      }
      const uint32_t value =
          end > plen ? static_cast<uint32_t>(x.Substring(plen, end - plen).ToInteger()) : 0;
      if (value > maximum) maximum = value;
    });
    number = maximum + 1;
    if (number == 0) number = 1;
  }
  TVXStringUTF8 digits;
  digits.SetInteger64(static_cast<int64_t>(number));
  text.ReplaceAll(marker, digits, 0);
  out = text;
}
