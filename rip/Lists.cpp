#include "rip/Lists.h"

#include <cstddef>
#include <cstring>
#include <utility>

using bw::platform::Handle;

ListLinks* list_init(ListLinks* head) {
  head->next = head;
  head->previous = head;
  return head;
}

ListLinks* list_insert_after(ListLinks* pos, ListLinks* node) {
  ListLinks* old_next = pos->next;
  node->next = old_next;
  node->previous = pos;
  pos->next = node;
  old_next->previous = node;
  return pos;
}

ListLinks* list_remove(ListLinks* node) {
  node->previous->next = node->next;
  node->next->previous = node->previous;
  return node->previous;
}

bool list_is_empty(const ListLinks* head) {
  return head == nullptr || head->next == head;
}

int32_t list_count(const ListLinks* head) {
  int32_t n = 0;
  for (const ListLinks* p = head->next; p != head; p = p->next) ++n;
  return n;
}

ListLinks* list_reverse(ListLinks* head) {
  ListLinks* p = head;
  do {
    std::swap(p->next, p->previous);
    p = p->previous;  // the old next
  } while (p != head);
  return head->next;
}

// --- Handle-linked lists ----------------------------------------------------

namespace {

// The links live at the start of the handle's data; they are read and written
// by copy so that the node's own record type does not matter here.
HandleListLinks Links(Handle h) {
  HandleListLinks l;
  std::memcpy(&l, *h, sizeof l);
  return l;
}

void SetNext(Handle h, Handle next) {
  std::memcpy(*h + offsetof(HandleListLinks, next), &next, sizeof next);
}

void SetPrevious(Handle h, Handle previous) {
  std::memcpy(*h + offsetof(HandleListLinks, previous), &previous, sizeof previous);
}

}  // namespace

Handle handle_list_init(Handle head) {
  SetNext(head, head);
  SetPrevious(head, head);
  return head;
}

Handle handle_list_insert_after(Handle pos, Handle node) {
  if (pos == nullptr || node == nullptr) return pos;
  const Handle old_next = Links(pos).next;
  SetNext(node, old_next);
  SetPrevious(node, pos);
  SetNext(pos, node);
  SetPrevious(old_next, node);
  return pos;
}

Handle handle_list_remove(Handle node) {
  if (node == nullptr) return nullptr;
  const HandleListLinks l = Links(node);
  SetNext(l.previous, l.next);
  SetPrevious(l.next, l.previous);
  return l.previous;
}

bool handle_list_is_empty(Handle head) {
  return head == nullptr || Links(head).next == head;
}

int32_t handle_list_count(Handle head) {
  int32_t n = 0;
  for (Handle p = Links(head).next; p != head; p = Links(p).next) ++n;
  return n;
}
