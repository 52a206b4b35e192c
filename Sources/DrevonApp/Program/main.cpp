#include "DrevonApp/App/DrevonMain.hpp"

#if defined(__SANITIZE_ADDRESS__)
// The session bus library keeps its connection's buffers until the process is gone; in sanitized builds that is
// not a leak of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\nleak:libfontconfig.so\n"; }
#endif

int main(int argc, char** argv) { return drevon::app::DrevonMain::main(argc, argv); }
