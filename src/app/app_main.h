#pragma once

#include <QtGlobal>

class QMainWindow;
namespace tpos {
class BinaryMessenger;
}

// The entry point of the application module, resolved by the host by name. Makes the offline
// store ready, then starts the root view in `window`. `messenger` is the host's side of its
// channels (the raw-printer channel); without one the module runs without installed printers.
// Returns 0 when the root view was started; otherwise start-up stopped at a failing step, which is
// reported on the console.
extern "C" Q_DECL_EXPORT int tarveloModuleMain(QMainWindow* window, tpos::BinaryMessenger* messenger, int argc,
                                               char** argv);
