#include "rip/Lists.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

struct Node {
  ListLinks links;
  char name;
};

std::vector<char> Names(ListLinks* head) {
  std::vector<char> out;
  for (ListLinks* p = head->next; p != head; p = p->next)
    out.push_back(reinterpret_cast<Node*>(p)->name);
  return out;
}

}  // namespace

TEST(Lists, InsertRemoveCountReverse) {
  EXPECT_TRUE(list_is_empty(nullptr));
  ListLinks head;
  EXPECT_EQ(list_init(&head), &head);
  EXPECT_TRUE(list_is_empty(&head));
  EXPECT_EQ(list_count(&head), 0);
  EXPECT_EQ(list_reverse(&head), &head);

  Node a{{}, 'a'}, b{{}, 'b'}, c{{}, 'c'};
  EXPECT_EQ(list_insert_after(&head, &a.links), &head);
  list_insert_after(&head, &b.links);
  EXPECT_EQ(Names(&head), (std::vector<char>{'b', 'a'}));
  EXPECT_EQ(list_reverse(&head), &a.links);
  EXPECT_EQ(Names(&head), (std::vector<char>{'a', 'b'}));
  EXPECT_EQ(head.previous, &b.links);

  list_insert_after(head.previous, &c.links);  // append
  EXPECT_EQ(Names(&head), (std::vector<char>{'a', 'b', 'c'}));
  EXPECT_EQ(list_count(&head), 3);

  EXPECT_EQ(list_remove(&b.links), &a.links);
  EXPECT_EQ(Names(&head), (std::vector<char>{'a', 'c'}));
  EXPECT_EQ(b.links.next, &c.links);  // the removed node keeps its links
  EXPECT_EQ(c.links.previous, &a.links);
  list_remove(&a.links);
  list_remove(&c.links);
  EXPECT_TRUE(list_is_empty(&head));
}

namespace {

using bw::platform::Handle;

Handle NewNode(char name) {
  Handle h = bw::platform::NewHandle(sizeof(HandleListLinks) + 1);
  (*h)[sizeof(HandleListLinks)] = name;
  return h;
}

HandleListLinks LinksOf(Handle h) {
  HandleListLinks l;
  std::memcpy(&l, *h, sizeof l);
  return l;
}

std::vector<char> Names(Handle head) {
  std::vector<char> out;
  for (Handle p = LinksOf(head).next; p != head; p = LinksOf(p).next)
    out.push_back((*p)[sizeof(HandleListLinks)]);
  return out;
}

}  // namespace

TEST(HandleLists, InsertRemoveCount) {
  EXPECT_TRUE(handle_list_is_empty(nullptr));
  Handle head = bw::platform::NewHandle(sizeof(HandleListLinks));
  EXPECT_EQ(handle_list_init(head), head);
  EXPECT_TRUE(handle_list_is_empty(head));
  EXPECT_EQ(handle_list_count(head), 0);

  Handle a = NewNode('a'), b = NewNode('b');
  handle_list_insert_after(head, a);
  handle_list_insert_after(head, b);
  EXPECT_EQ(Names(head), (std::vector<char>{'b', 'a'}));
  EXPECT_EQ(handle_list_count(head), 2);

  // Null handles are ignored.
  EXPECT_EQ(handle_list_insert_after(head, nullptr), head);
  EXPECT_EQ(handle_list_insert_after(nullptr, a), nullptr);
  EXPECT_EQ(handle_list_remove(nullptr), nullptr);
  EXPECT_EQ(handle_list_count(head), 2);

  EXPECT_EQ(handle_list_remove(b), head);
  EXPECT_EQ(Names(head), (std::vector<char>{'a'}));
  handle_list_remove(a);
  EXPECT_TRUE(handle_list_is_empty(head));
  for (Handle h : {head, a, b}) bw::platform::DisposeHandle(h);
}
