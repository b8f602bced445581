// Export: the graphical wizard.
#include "fuWizard.h"

int main(int argc, char** argv) { return WizardMain(argc, argv); }
