// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands.h"

// Hands the arguments after the program name to the dispatcher.
int main(int argc, char **argv)
{
    CliStreams io;
    return runCli(std::vector<std::string>(argv + 1, argv + argc), io);
}
