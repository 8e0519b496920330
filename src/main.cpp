/*
 * Passes the command line to NimbrelApp::main and returns its result as the exit status.
 */
#include "NimbrelApp.h"

int main(int argc, char **argv)
{
    return NimbrelApp::main(argc, argv);
}
