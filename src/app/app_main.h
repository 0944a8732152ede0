#pragma once

#include <QtGlobal>

#include <functional>

class QMainWindow;
namespace tpos {
class BinaryMessenger;
class ProviderContainer;

// What the entry point does, on a container of the caller's: the store opened and made ready, the
// services installed, the work stopped half-way finished, the root view started in `window`.
// `before` sees the container once its services are installed, before anything uses them (a
// benchmark points the client at its back-office there). Returns 0, or 1 after reporting a start
// that stopped at a failing step.
int startTerminal(ProviderContainer& container, QMainWindow* window, BinaryMessenger* messenger,
                  const std::function<void(ProviderContainer&)>& before = {});
} // namespace tpos

// The entry point of the application module, resolved by the host by name. Makes the offline
// store ready, then starts the root view in `window`. `messenger` is the host's side of its
// channels (the raw-printer channel); without one the module runs without installed printers.
// Returns 0 when the root view was started; otherwise start-up stopped at a failing step, which is
// reported on the console.
extern "C" Q_DECL_EXPORT int tarveloModuleMain(QMainWindow* window, tpos::BinaryMessenger* messenger,
                                               int argc, char** argv);
