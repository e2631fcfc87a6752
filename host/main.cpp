/*
 * Passes the process's arguments to the host's entry point and returns its status.
 */
#include "host/Host.h"

int main(int argc, char** argv) {
    return orvex::host::main(argc, argv);
}
