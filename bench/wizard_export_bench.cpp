// The wizard's export path on a job file, without a display: loads the job into the main window as
// "Load Configuration..." does, connects, goes through the source and options pages and presses
// "Export", then closes the progress window once the run is over. It prints the seconds from the press
// of "Export" to the end of the run, the records exported and the run's error count:
//   wizard_export_bench JOB.cfg
// Message boxes are printed instead of shown (and end the program with status 1). bench/wizard-bench
// runs it against Tabrun on the same job (bench/README.md, "wizard-bench").
#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "duWizard.h"
#include "fuExportProgress.h"
#include "fuWizard.h"
#include "fuWizardOptions.h"
#include "kivControls.h"
#include "kivDialogs.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: wizard_export_bench JOB.cfg\n");
    return 2;
  }
  const std::string job = argv[1];
  if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The wizard's settings file goes to a home of its own, not the user's.
  QTemporaryDir home;
  qputenv("HOME", home.path().toLocal8Bit());
  QApplication app(argc, argv);
  SetMessageDlgHandler([](const std::string& text, TMsgDlgType, int) -> int {
    std::fprintf(stderr, "wizard_export_bench: message: %s\n", text.c_str());
    std::exit(1);
  });
  TdmWizard dm;
  dmWizard = &dm;
  int status = 0;
  {
    TfmWizard w;
    InstallWizardOptionsPage(w);
    w.show();
    w.LoadConfiguration(job);
    w.GoToStep(1);
    w.btnNext->click();  // connect; the databases are listed
    w.btnNext->click();  // the export items with their fields
    w.btnNext->click();  // the last page
    if (w.WizardStep != 4) {
      std::fprintf(stderr, "wizard_export_bench: the wizard stopped at step %d\n", w.WizardStep);
      return 1;
    }
    QElapsedTimer clock;
    double seconds = -1;
    int errors = -1;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
      if (!w.ExportProgress || w.ExportProgress->bButton->text() != "OK") return;
      if (seconds < 0) {
        seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        errors = w.ExportProgress->ErrorCount;
      }
      w.ExportProgress->bButton->click();
    });
    watch.start();
    clock.start();
    w.btnNext->click();  // Export
    watch.stop();
    std::printf("wizard_seconds %.3f\nrecords %d\nerrors %d\n", seconds, w.ItemRecordCount, errors);
    if (seconds < 0 || errors != 0) status = 1;
  }
  dmWizard = nullptr;
  return status;
}
