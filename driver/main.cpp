// Velmo: month-by-month distress prediction of one pavement project.
// Usage: Velmo <project file .qrn>
#include "driver/velmo_run.h"
#include "platform/console.h"
#include "platform/interrupt_cleanup.h"

int main(int argc, char** argv) {
  platform::InstallInterruptCleanup();
  platform::KeepRunningWhenOutputCloses();
  platform::TerminalConsole console;
  return velmo::RunVelmo(argc, argv, console);
}
