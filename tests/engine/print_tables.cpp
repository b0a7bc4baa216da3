/*
 * Writes the table named by its one argument to stdout.
 */
#include "made_tables.h"

#include <cstdio>

int main(int argc, char **argv)
{
    const std::string text = argc == 2 ? zevok::made_tables::tableText(argv[1]) : std::string();
    // A wrong argument count also ends here, since it leaves the text empty.
    if (text.empty()) {
        std::fputs(
            "usage: zevok_print_tables fourth_power_edge|fourth_power_bounds|linear_of_bytes|byte_edges\n", stderr);
        return 2;
    }
    std::fputs(text.c_str(), stdout);
    return 0;
}
