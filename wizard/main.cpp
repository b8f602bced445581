// Export: the graphical wizard.
#include "allocator.h"
#include "fuWizard.h"

int main(int argc, char** argv) {
  KeepFreedMemory();
  return WizardMain(argc, argv);
}
