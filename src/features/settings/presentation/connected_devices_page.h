#pragma once

#include "shared/services/printing/printers/pos_printer.h"

#include <qcorotask.h>

#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

class QFrame;
class QVBoxLayout;

namespace tpos {

class ManagedPrinterService;
class PosBootstrapController;
class SettingsTexts;

// The printers this register uses, each removable from this register only: a removed printer is
// hidden here (by id and by address) and neither the register context nor a later discovery
// brings it back. Shown full screen over the printer screen; `closed` asks its holder to close it.
class ConnectedDevicesPage : public QWidget {
    Q_OBJECT
public:
    ConnectedDevicesPage(std::shared_ptr<PosBootstrapController> context,
                         std::shared_ptr<ManagedPrinterService> printers, QWidget* parent = nullptr);

    QCoro::Task<> reloadPrinters();
    QCoro::Task<> removePrinter(PosPrinter printer);
    const std::optional<std::vector<PosPrinter>>& printers() const { return _printers; }
    // Two columns of cards from this width.
    static constexpr int twoColumnsFrom = 760;

Q_SIGNALS:
    void closed();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    QFrame* printerCard(const SettingsTexts& texts, const PosPrinter& printer, QWidget* card);

    std::shared_ptr<PosBootstrapController> _context;
    std::shared_ptr<ManagedPrinterService> _service;
    QVBoxLayout* _column = nullptr;
    bool _started = false;
    std::optional<std::vector<PosPrinter>> _printers; // none while pending
    std::optional<QString> _error;
    int _columns = 0;
};

} // namespace tpos
