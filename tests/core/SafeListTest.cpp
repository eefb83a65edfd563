// A pass over a SafeList behaves as walking a copy and looking each item up again before calling it.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/SafeList.h"

using eng::SafeList;

namespace {
struct Item {
    char name;
};
} // namespace

TEST(SafeList, PassesSeeRemovalsAtOnceAndAdditionsNextTime) {
    Item a{'a'}, b{'b'}, c{'c'}, d{'d'};
    SafeList<Item> list;
    for (Item* i : {&a, &b, &c, &a}) // adding twice keeps one
        list.Add(i);
    std::string seen;
    list.ForEach([&](Item& i) {
        seen += i.name;
        if (i.name == 'a') {
            list.Remove(&b); // not reached: skipped
            list.Add(&d);    // joins after this pass
        }
        if (i.name == 'c') list.Remove(&c); // removing itself
    });
    EXPECT_EQ(seen, "ac");
    EXPECT_EQ(list.size(), 2u);
    ASSERT_EQ(list.items().size(), 2u); // holes closed
    seen.clear();
    list.ForEach([&](Item& i) { seen += i.name; });
    EXPECT_EQ(seen, "ad");
}

TEST(SafeList, AnItemRemovedAndAddedBackInOnePassRunsWhereItStood) {
    Item a{'a'}, b{'b'}, c{'c'};
    SafeList<Item> list;
    for (Item* i : {&a, &b, &c})
        list.Add(i);
    std::string seen;
    list.ForEach([&](Item& i) {
        seen += i.name;
        if (i.name == 'a') {
            list.Remove(&b);
            list.Add(&b); // back, at the end for later passes
        }
        // A nested pass sees the list as it is now; the outer pass carries on afterwards.
        if (i.name == 'c') list.ForEach([&](Item& j) { seen += static_cast<char>(j.name - 32); });
    });
    EXPECT_EQ(seen, "abcACB");
    seen.clear();
    list.ForEach([&](Item& i) { seen += i.name; });
    EXPECT_EQ(seen, "acb");
    list.ForEach([&](Item&) { list.Clear(); });
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(list.items().empty());
}
