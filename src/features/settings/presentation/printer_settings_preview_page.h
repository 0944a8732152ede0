#pragma once

#include "features/settings/presentation/printer_settings_page.h"

#include <qcorotask.h>

#include <QPointer>
#include <QWidget>

namespace tpos {

class AppButton;

// "/settings/printers": the printer sections of the settings page, with two buttons in a bar under
// them, at the end: the printers connected to this register (full screen), and a PDF of how a receipt
// comes out on a chosen printer (the newest invoice stored here, or a sample receipt). The bar takes
// its own room, so the buttons never cover a printer card.
class PrinterSettingsPreviewPage : public QWidget {
    Q_OBJECT
public:
    PrinterSettingsPreviewPage(SettingsServices services, bool showBack, QWidget* parent = nullptr);

    QCoro::Task<> openConnectedPrinters();
    QCoro::Task<> openPreview();
    // The chooser sheet: the printers offered for a preview, each with its paper width and the
    // language a receipt of `store` prints in there; none when it was dismissed.
    QCoro::Task<std::optional<PosPrinter>> choosePrinter(std::vector<PosPrinter> printers, Json store);

    PrinterSettingsPage* settingsPage() const { return _settings; }
    int settingsReloadKey() const { return _reloadKey; }
    bool isBuildingPreview() const { return _buildingPreview; }

private:
    void buildSettings();
    void refreshPreviewButton();
    void showMessage(const QString& text, bool error = false);

    SettingsServices _s;
    bool _showBack;
    QPointer<PrinterSettingsPage> _settings;
    AppButton* _connected = nullptr;
    AppButton* _preview = nullptr;
    bool _buildingPreview = false;
    int _reloadKey = 0;
};

} // namespace tpos
