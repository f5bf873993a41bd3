// Intrusive circular doubly linked lists. A list head and every member embed
// the two links, next then previous; the head's next is the first member, its
// previous the last, and an empty head links to itself both ways. None of the
// operations checks that a node is on a list. Lists are not synchronised:
// their owners serialise access (in practice the main thread).
#pragma once

#include <cstdint>

#include "platform/os/memory.h"

struct ListLinks {
  ListLinks* next;
  ListLinks* previous;
};

// Links the head to itself; returns head.
ListLinks* list_init(ListLinks* head);
// Links node right after pos (after the head: first; after head->previous:
// last); returns pos.
ListLinks* list_insert_after(ListLinks* pos, ListLinks* node);
// Unlinks node, leaving its own links as they were; returns node->previous.
ListLinks* list_remove(ListLinks* node);
// True for a null head or one linked to itself.
bool list_is_empty(const ListLinks* head);
int32_t list_count(const ListLinks* head);
// Runs the list the other way round; returns the new first node (the head
// itself when the list is empty).
ListLinks* list_reverse(ListLinks* head);

// The same lists linked through handles: the data of every node's handle (and
// of the head's) begins with two handles, next then previous.
struct HandleListLinks {
  bw::platform::Handle next;
  bw::platform::Handle previous;
};

bw::platform::Handle handle_list_init(bw::platform::Handle head);
// Does nothing (and returns pos) when either handle is null.
bw::platform::Handle handle_list_insert_after(bw::platform::Handle pos, bw::platform::Handle node);
// Does nothing for a null handle (returns null).
bw::platform::Handle handle_list_remove(bw::platform::Handle node);
bool handle_list_is_empty(bw::platform::Handle head);
int32_t handle_list_count(bw::platform::Handle head);
