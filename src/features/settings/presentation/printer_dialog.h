#pragma once

#include "features/catalog/models/pos_category.h"
#include "features/settings/presentation/printer_format.h"
#include "shared/services/printing/discovery/printer_discovery_service.h"
#include "shared/ui/widgets/app_dialog.h"

#include <qcorotask.h>

#include <QList>
#include <QPointer>
#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QLocale;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSlider;
class QVBoxLayout;
class QWidget;

namespace tpos {

class AppButton;
class AppLocalizations;
class SettingsTexts;

// The printer dialog: adds a printer to this terminal or changes one. It checks its fields, can
// test the connection, and hands back a draft; nothing is stored here. A printer installed on this
// computer is chosen from the list the system's spooler gave (never typed), so no other name ever
// reaches the spooler.
class PrinterDialog : public AppDialog {
    Q_OBJECT
public:
    struct Input {
        QList<PosCategory> categories;
        std::optional<DiscoveredPrinter> discovered;
        std::optional<PosPrinter> existing;
        std::shared_ptr<PrinterDiscoveryService> discovery;
        Json store = Json::object(); // the register context's store record, for the printer's languages
    };

    PrinterDialog(Input input, QWidget* context);

    // The fields as the person left them, whether or not they pass the checks.
    PrinterFormat::PrinterDraft currentDraft() const;
    // Checks every field and shows the messages under them; true when all pass.
    bool validate();
    QCoro::Task<> testConnection();
    void save();

    const std::optional<PrinterFormat::PrinterDraft>& result() const { return _result; }
    bool isTesting() const { return _testing; }
    std::optional<QString> testMessage() const { return _testMessage; }
    // The installed printers offered for a "usb" printer; filled when the list has arrived.
    const std::vector<DiscoveredPrinter>& installedPrinters() const { return _installed; }
    bool installedPrintersLoaded() const { return _installedLoaded; }

    QLineEdit* nameField() const { return _name; }
    QComboBox* kindField() const { return _kind; }
    QLineEdit* connectionField() const { return _connection; }
    QComboBox* installedField() const { return _installedBox; }
    QComboBox* usageField() const { return _usage; }
    QLineEdit* widthField() const { return _width; }
    QComboBox* languageField() const { return _language; }
    QSlider* fontField() const { return _font; }
    QList<QPushButton*> categoryChips() const { return _chips; }

    // The slider's steps: 0.85 to 2.0 in 23 steps of 0.05.
    static int fontStep(double scale);
    static double fontScaleAt(int step);

private:
    // The form's sections, top to bottom, each adding its fields to `column` on `body`.
    void addNameSection(const SettingsTexts& texts, const QString& name, QWidget* body, QVBoxLayout* column);
    void addConnectionSection(const SettingsTexts& texts, const QString& connection, QWidget* body,
                              QVBoxLayout* column);
    void addUsageSection(const SettingsTexts& texts, const QString& usage, QWidget* body,
                         QVBoxLayout* column);
    void addCategoryChips(const QLocale& locale, QVBoxLayout* categories);
    void addWidthSection(const SettingsTexts& texts, const QString& width, QWidget* body,
                         QVBoxLayout* column);
    void addLanguageSection(const SettingsTexts& texts, const QString& language, QWidget* body,
                            QVBoxLayout* column);
    void addFontSection(const SettingsTexts& texts, double fontScale, QWidget* body, QVBoxLayout* column);
    void addTestResult(Qt::LayoutDirection direction, QWidget* body, QVBoxLayout* column);
    // Cancel, test and save.
    void addButtons(const SettingsTexts& texts, const AppLocalizations& common);
    void connectFields();

    QCoro::Task<> loadInstalledPrinters();
    void kindChanged();
    void usageChanged();
    void refreshTestMessage();
    // The connection for the current kind: the typed text, or the chosen installed printer's address.
    QString connectionText() const;
    std::optional<QString> connectionError(const SettingsTexts& texts) const;
    void showError(QLabel* label, const std::optional<QString>& message);

    Input _in;
    QString _type;
    QStringList _selectedCategories;
    std::optional<QString> _testMessage;
    bool _testing = false;
    std::vector<DiscoveredPrinter> _installed;
    bool _installedLoaded = false;
    std::optional<QString> _initialUsbConnection;
    std::optional<PrinterFormat::PrinterDraft> _result;

    QLineEdit* _name = nullptr;
    QLabel* _nameError = nullptr;
    QComboBox* _kind = nullptr;
    QLabel* _connectionLabel = nullptr;
    QLineEdit* _connection = nullptr;
    QComboBox* _installedBox = nullptr;
    QLabel* _installedNote = nullptr;
    QLabel* _connectionError = nullptr;
    QComboBox* _usage = nullptr;
    QWidget* _categoryBox = nullptr;
    QList<QPushButton*> _chips;
    QLineEdit* _width = nullptr;
    QLabel* _widthError = nullptr;
    QComboBox* _language = nullptr;
    QSlider* _font = nullptr;
    QLabel* _fontValue = nullptr;
    QLabel* _testLabel = nullptr;
    QPushButton* _testButton = nullptr;
    QPointer<QScrollArea> _scrollArea;
};

// Opens the dialog and completes with the draft saved in it, or none when it was cancelled or
// dismissed.
QCoro::Task<std::optional<PrinterFormat::PrinterDraft>> showPrinterDialog(QWidget* context,
                                                                          PrinterDialog::Input input);

} // namespace tpos
