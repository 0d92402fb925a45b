#include "content/content_state.h"

#include <cstdlib>
#include <ctime>

RandomSeed::RandomSeed()
{
    std::srand(static_cast<unsigned>(std::time(nullptr)));
}
