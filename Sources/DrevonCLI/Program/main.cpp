/*
 * Passes all arguments, program name included, on; returning normally means status 0.
 */
#include "DrevonCLI/CommandOutput.hpp"
#include "DrevonCLI/DrevonCLI.hpp"

int main(int argc, char** argv) {
    drevon::cli::DrevonCLI::main({argv, argv + argc});
    drevon::cli::exitWithStatus(0);
}
