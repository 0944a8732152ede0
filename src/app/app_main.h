#pragma once

#include <QtGlobal>

class QMainWindow;

// The entry point of the application module, resolved by the host by name. Makes the offline
// store ready, then starts the root view in `window`. Returns 0 when the root view was started;
// otherwise start-up stopped at a failing step, which is reported on the console.
extern "C" Q_DECL_EXPORT int tarveloModuleMain(QMainWindow* window, int argc, char** argv);
