#pragma once

#include "core/utils/json.h"
#include "core/utils/provider_container.h"
#include "faults/driver_journal.h"
#include "faults/stream_operations.h"
#include "faults/write_fault_store.h"
#include "shared/services/printing/runs/print_run.h"

#include <QString>
#include <memory>
#include <vector>

namespace tpos::faults {

class PowerCutFileSystem;

// How one driver process runs.
struct DriverOptions {
    QString root;       // the home folder: boxes, secure store and journal
    int untilStep = -1; // runs the steps before this one; -1: the whole stream
    int killStep = -1;  // with killEvent: dies before that event of this step
    int killEvent = 0;
    int killAny = 0;     // dies before this event of the process (counted from the store's opening)
    QString snapshotDir; // copies the home folder here ("step-N") as each step starts
    QString tracePath;   // appends "step<TAB>event<TAB>what" for every event
    // The box files go through a layer that keeps what each flush made durable in "<root>/durable";
    // with cutStep, the power is cut (the process killed) before that sync of that step.
    bool powerCut = false;
    int cutStep = -1;
    int cutSync = 0;
    // The register's receipt printer ("tcp://127.0.0.1:<port>"): a sale through the checkout prints
    // its receipt there, in the run the program starts after the sale, before the next step.
    QString receiptPrinter;
    // The register's kitchen printer: a sale through the checkout prints its kitchen ticket there.
    // Both printers are in the register context the first run stores.
    QString kitchenPrinter;
    // The front printer prints a receipt only when a person asks for it.
    bool receiptsWhenAsked = false;
    // Dies as the first job whose id starts with `killPrintJob` ("receipt:", "kitchen:") passes this
    // stage of its print ("taken", "drawn", "connected", "first-byte", "last-byte"). Every stage a
    // job passes is an event of the trace ("print drawn receipt:...").
    QString killPrintStage;
    QString killPrintJob;

    QStringList toArguments() const;
    static DriverOptions fromArguments(const QStringList& arguments);
};

// Exit codes of a driver process besides a kill.
enum DriverExit { driverDone = 0, driverBroken = 3, driverFailed = 4 };

// The driver process: opens the real boxes of its home folder through the start-up path, seeds the
// register on its first run, then plays the shop day from the first step its journal does not
// hold. An interrupted sale is finished the way a cashier would after a restart: the restored cart
// is paid again. Whatever the driver sees succeed goes to the journal before it goes on.
class StreamDriver {
public:
    explicit StreamDriver(DriverOptions options);
    ~StreamDriver();

    // Returns a DriverExit; a broken promise seen by the driver is printed to stderr.
    int run();

    static QString journalPath(const QString& root);
    // Copies a home folder, without the lock files of boxes open there.
    static void copyHome(const QString& from, const QString& to);

private:
    void open();
    void seed();
    void finishReportedSale();
    void runStep(int index);
    std::optional<SaleOutcome> paidBeforeCrash(int index);
    void report(Json record);
    void snapshot(int index) const;
    void passedInPrint(PrintStage stage, const LocalPrintJob& job);

    DriverOptions _options;
    DriverJournal _journal;
    std::shared_ptr<WriteFaultPlan> _plan = std::make_shared<WriteFaultPlan>();
    ProviderContainer _container;
    std::unique_ptr<StreamOperations> _operations;
    int _step = -1;
    int _stepStart = 0;
    int _stepSyncStart = 0;
    std::shared_ptr<PowerCutFileSystem> _power;
};

} // namespace tpos::faults
