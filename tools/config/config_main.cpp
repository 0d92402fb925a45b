/*
 * Runs the command-line settings program with main's arguments, returning its exit status.
 */
#include "config.h"

int main(int argc, char** argv)
{
    return configMain(argc, argv);
}
