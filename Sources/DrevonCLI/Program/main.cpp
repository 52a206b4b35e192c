#include "DrevonCLI/DrevonCLI.hpp"

int main(int argc, char** argv) {
    drevon::cli::DrevonCLI::main({argv, argv + argc});
    return 0;
}
