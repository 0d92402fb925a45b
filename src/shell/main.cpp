/*
 * Hands sylvaraMain the system's command tail, else argv joined by spaces.
 */
#include "platform/platform.h"
#include "shell/entry.h"

#include <string>

int main(int argc, char** argv)
{
    std::string tail;
    if (!systemCommandTail(tail))
        tail = joinArguments(argc, argv);
    return sylvaraMain(tail);
}
