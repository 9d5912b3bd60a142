/*
 * Hands control to the program entry, which does not return.
 */
#include "solver/network.h"

int main() { velk::RunProgram(); }
