#include <cstdio>
#include <exception>

#include "DrevonApp/App/DrevonMain.hpp"

#if defined(__SANITIZE_ADDRESS__)
// The session bus library keeps its connection's buffers until the process is gone; in sanitized builds that is
// not a leak of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\nleak:libfontconfig.so\n"; }
#endif

int main(int argc, char** argv) {
    try {
        return drevon::app::DrevonMain::main(argc, argv);
    } catch (const std::exception& error) {
        // A folder the studio cannot make (its runtime folder, for the one running copy) ends it with a word.
        std::fprintf(stderr, "Drevon: %s\n", error.what());
        return 1;
    }
}
