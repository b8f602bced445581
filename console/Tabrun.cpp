// Tabrun: runs an export job saved as a configuration file, without any window.
#include "allocator.h"
#include "ConsoleCommon.h"

int main(int argc, char** argv) {
  KeepFreedMemory();
  return ConsoleMain(argc, argv);
}
