// SPDX-License-Identifier: GPL-3.0-or-later
#include "adifgenerator.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

// Checks the command line and hands the record count and path to one of two log writers, returning
// 2 for unusable arguments and 1 when writing fails.
int main(int argc, char **argv)
{
    const bool fieldPerLine = argc == 4 && std::string_view(argv[1]) == "--field-per-line";
    if (fieldPerLine) {
        // Steps past the option so that N and FILE are argv[1] and argv[2] in both forms of the
        // command.
        ++argv;
        --argc;
    }
    if (argc != 3) {
        std::fprintf(stderr, "Usage: make-adif-log [--field-per-line] N FILE\nWrites a realistic ADIF log of N records to FILE:\n"
                             "a record per line, or with --field-per-line a field per line.\n");
        return 2;
    }
    char *end = nullptr;
    const unsigned long long records = std::strtoull(argv[1], &end, 10);
    if (!end || *end != '\0') {
        std::fprintf(stderr, "make-adif-log: N must be a number\n");
        return 2;
    }
    if (!(fieldPerLine ? writeAdifLogOneFieldPerLine(argv[2], records) : writeAdifLog(argv[2], records))) {
        std::fprintf(stderr, "make-adif-log: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
