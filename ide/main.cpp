/*
 * Entry point: passes the command line unchanged to RunCorvane and returns its exit status.
 */
#include "Startup.h"

int main(int argc, char** argv)
{
    return RunCorvane(argc, argv);
}
