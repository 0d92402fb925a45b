// Two small random containers: a list of constant names with a random pick (names repeat),
// and a bag of numbers from which each draw is removed, the rest keeping their order.
#pragma once

#include <vector>

struct NameList {
    std::vector<const char*> names; // not owned: string literals
};
void addName(NameList& list, const char* name);
const char* pickName(const NameList& list); // names[rand() % count]; the list must not be empty

struct ShuffleBag {
    std::vector<double> values;
};
void add(ShuffleBag& bag, double value);
double draw(ShuffleBag& bag); // removes values[rand() % count]; must not be empty
