// Tabrun: runs an export job saved as a configuration file, without any window.
#include "ConsoleCommon.h"

int main(int argc, char** argv) { return ConsoleMain(argc, argv); }
