#include "shell/entry.h"

int main(int argc, char** argv)
{
    return sylvaraMain(joinArguments(argc, argv));
}
