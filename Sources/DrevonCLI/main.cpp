#include <cstdio>

// The command dispatcher arrives with the drive-status command; until then the program only says so.
int main() {
    std::fputs("drevon: no commands are available in this build yet\n", stderr);
    return 2;
}
