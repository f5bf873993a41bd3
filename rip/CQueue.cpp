#include "rip/CQueue.h"

void queue_init(CQueue* head) {
  head->next = head;
  head->previous = head;
}

void queue_append(CQueue* head, CQueue* node) {
  node->previous = head->previous;
  node->next = head;
  head->previous->next = node;
  head->previous = node;
}

void queue_insert_head(CQueue* head, CQueue* node) {
  node->next = head->next;
  node->previous = head;
  head->next->previous = node;
  head->next = node;
}

void queue_unlink(CQueue* node) {
  node->previous->next = node->next;
  node->next->previous = node->previous;
}

bool queue_is_empty(const CQueue* head) {
  return head->next == head;
}

int32_t queue_count(const CQueue* head) {
  int32_t n = 0;
  for (const CQueue* q = head->next; q != head; q = q->next) ++n;
  return n;
}

void queue_delete_all(CQueue* head) {
  while (!queue_is_empty(head)) {
    CQueue* q = head->next;
    queue_unlink(q);
    delete q;
  }
}

CQueue* queue_next(const CQueue*, const CQueue* element) {
  return element->previous;
}
