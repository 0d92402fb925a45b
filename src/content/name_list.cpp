/*
 * Picks and draws by taking rand() modulo the vector's size, so both require a non-empty
 * container.
 */
#include "content/name_list.h"

#include <cstdlib>

void addName(NameList& list, const char* name)
{
    list.names.push_back(name);
}

const char* pickName(const NameList& list)
{
    return list.names[static_cast<size_t>(std::rand()) % list.names.size()];
}

void add(ShuffleBag& bag, double value)
{
    bag.values.push_back(value);
}

double draw(ShuffleBag& bag)
{
    size_t index = static_cast<size_t>(std::rand()) % bag.values.size();
    double value = bag.values[index];
    // Erasing shifts the later values down, keeping their order; a drawn value is gone until added
    // again.
    bag.values.erase(bag.values.begin() + static_cast<std::ptrdiff_t>(index));
    return value;
}
