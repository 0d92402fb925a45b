// The name list and the shuffle bag: which element a draw takes for a given rand() sequence,
// and what stays behind.
#include "content/name_list.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <vector>

TEST(ShuffleBag, DrawTakesTheRandomIndexAndKeepsTheOrderOfTheRest)
{
    std::set<int> indexesSeen;
    for (unsigned seed = 1; seed <= 40; ++seed) {
        ShuffleBag bag;
        for (int i = 0; i < 6; ++i)
            add(bag, i);
        std::srand(seed);
        int expectedIndex = std::rand() % 6;
        std::srand(seed);
        EXPECT_EQ(draw(bag), expectedIndex);
        indexesSeen.insert(expectedIndex);

        std::vector<double> rest;
        for (int i = 0; i < 6; ++i)
            if (i != expectedIndex)
                rest.push_back(i);
        EXPECT_EQ(bag.values, rest);
    }
    EXPECT_EQ(indexesSeen.size(), 6u); // every position of the bag was taken from at least once
}

TEST(NameList, PickNameTakesTheRandomIndexAndKeepsTheList)
{
    NameList list;
    for (const char* name : {"fon1", "fon2", "fon3"})
        addName(list, name);
    for (unsigned seed = 1; seed <= 10; ++seed) {
        std::srand(seed);
        int expectedIndex = std::rand() % 3;
        std::srand(seed);
        EXPECT_STREQ(pickName(list), list.names[expectedIndex]);
        EXPECT_EQ(list.names.size(), 3u);
    }
}
