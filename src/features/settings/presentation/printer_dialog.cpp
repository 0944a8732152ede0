#include "features/settings/presentation/printer_dialog.h"

#include "core/errors/app_exception.h"
#include "core/localization/app_localizations.h"
#include "core/utils/detached_task.h"
#include "features/settings/presentation/settings_parts.h"
#include "features/settings/presentation/settings_texts.h"
#include "shared/services/printing/transport/printer_connection_uri.h"
#include "shared/ui/router/page_guard.h"
#include "shared/ui/theme/app_theme.h"
#include "shared/ui/widgets/app_text_field.h"
#include "shared/ui/widgets/bidi_text.h"
#include "shared/ui/widgets/page_parts.h"
#include "shared/ui/widgets/widget_language.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QScroller>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <functional>

namespace tpos {

namespace {

QString dialogKindOf(const std::optional<QString>& kind) {
    const QString text = kind.value_or(QString()).trimmed().toLower();
    return PrinterFormat::offeredKinds().contains(text) ? text : QStringLiteral("network");
}

QLabel* dialogFieldLabel(const QString& text, QWidget* parent) {
    return new AppLabel(text, parent);
}

QLabel* dialogErrorLabel(const QString& objectName, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    AppTheme::setTone(label, AppTheme::Tone::error);
    label->hide();
    return label;
}

QComboBox* dialogChoiceBox(const QString& objectName, QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setObjectName(objectName);
    box->setMinimumHeight(44);
    return box;
}

} // namespace

int PrinterDialog::fontStep(double scale) {
    return std::clamp(static_cast<int>(std::lround((scale - PrinterFormat::minFontScale) / 0.05)), 0, 23);
}

double PrinterDialog::fontScaleAt(int step) {
    return std::round((PrinterFormat::minFontScale + 0.05 * step) * 100.0) / 100.0;
}

namespace {

// What the form opens with: the saved printer, else the discovered one, else the defaults.
struct PrinterFormStart {
    QString name;
    QString type;
    QString connection;
    QString usage;
    QStringList categories;
    QString width;
    QString language;
    double fontScale = 1.0;
};

PrinterFormStart printerFormStart(const PrinterDialog::Input& input, const SettingsTexts& texts) {
    const PosPrinter* existing = input.existing ? &*input.existing : nullptr;
    const DiscoveredPrinter* discovered = input.discovered ? &*input.discovered : nullptr;
    PrinterFormStart start;
    start.name = existing     ? existing->name()
                 : discovered ? texts.discoveredPrinterName(*discovered)
                              : QString();
    start.type = dialogKindOf(existing     ? existing->printerType()
                              : discovered ? std::optional<QString>(discovered->type)
                                           : std::nullopt);
    start.connection = existing     ? existing->connectionUri().value_or(QString())
                       : discovered ? discovered->connectionUri
                                    : QString();
    start.usage = existing ? existing->setupUsage() : QStringLiteral("customer");
    if (existing)
        for (const QString& id : existing->categoryIds())
            start.categories << id;
    const Json settings = existing ? existing->settings() : Json::object();
    start.width = existing ? PrinterFormat::paperWidthText(settings) : QStringLiteral("80");
    start.language = PrinterFormat::printLanguage(
        settings.is_object() && settings.contains("language") ? settings.at("language") : Json());
    start.fontScale = PrinterFormat::printFontScale(
        settings.is_object() && settings.contains("font_scale") ? settings.at("font_scale") : Json());
    return start;
}

} // namespace

PrinterDialog::PrinterDialog(Input input, QWidget* context)
    : AppDialog(input.existing ? SettingsTexts(context).editPrinterTitle()
                               : SettingsTexts(context).addPrinterTitle(),
                context),
      _in(std::move(input)) {
    setObjectName(QStringLiteral("PrinterDialog"));
    const SettingsTexts texts(context);
    const PrinterFormStart start = printerFormStart(_in, texts);
    _type = start.type;
    _selectedCategories = start.categories;

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setMinimumHeight(380);
    scroll->setMinimumWidth(480);
    QScroller::grabGesture(scroll->viewport(), QScroller::LeftMouseButtonGesture);
    auto* body = new QWidget(scroll);
    auto* column = new QVBoxLayout(body);
    // A gap between the fields and the scroll bar, which stands at the end edge of the language.
    if (texts.isArabic())
        column->setContentsMargins(8, 0, 0, 0);
    else
        column->setContentsMargins(0, 0, 8, 0);
    column->setSpacing(12);
    scroll->setWidget(body);
    contentLayout()->addWidget(scroll);

    addNameSection(texts, start.name, body, column);
    addConnectionSection(texts, start.connection, body, column);
    addUsageSection(texts, start.usage, body, column);
    addWidthSection(texts, start.width, body, column);
    addLanguageSection(texts, start.language, body, column);
    addFontSection(texts, start.fontScale, body, column);
    addTestResult(context->layoutDirection(), body, column);
    column->addStretch(1);

    addButtons(texts, WidgetLanguage::texts(context));
    connectFields();
    _scrollArea = scroll;
    kindChanged();
    usageChanged();
}

void PrinterDialog::addNameSection(const SettingsTexts& texts, const QString& name, QWidget* body,
                                   QVBoxLayout* column) {
    auto* nameField = new AppTextField(texts.printerNameLabel(), {}, body);
    _name = nameField->field();
    _name->setObjectName(QStringLiteral("PrinterNameField"));
    _name->setText(name);
    column->addWidget(nameField);
    _nameError = dialogErrorLabel(QStringLiteral("PrinterNameError"), body);
    column->addWidget(_nameError);
}

// The connection method, then the connection: an address typed for the network, a printer of the
// spooler's list otherwise.
void PrinterDialog::addConnectionSection(const SettingsTexts& texts, const QString& connection, QWidget* body,
                                         QVBoxLayout* column) {
    column->addWidget(dialogFieldLabel(texts.printerConnectionMethod(), body));
    _kind = dialogChoiceBox(QStringLiteral("PrinterKindField"), body);
    for (const QString& kind : PrinterFormat::offeredKinds())
        _kind->addItem(PrinterFormat::typeLabel(kind), kind);
    _kind->setCurrentIndex(_kind->findData(_type));
    column->addWidget(_kind);

    _connectionLabel = dialogFieldLabel(QString(), body);
    column->addWidget(_connectionLabel);
    _connection = new QLineEdit(body);
    _connection->setObjectName(QStringLiteral("PrinterConnectionField"));
    _connection->setLayoutDirection(Qt::LeftToRight);
    _connection->setAlignment(Qt::AlignLeft);
    _connection->setMinimumHeight(44);
    _connection->setPlaceholderText(QStringLiteral("192.168.1.50 / tcp://printer.local:9100"));
    column->addWidget(_connection);
    _installedBox = dialogChoiceBox(QStringLiteral("PrinterInstalledField"), body);
    _installedBox->setLayoutDirection(Qt::LeftToRight);
    column->addWidget(_installedBox);
    _installedNote = dialogErrorLabel(QStringLiteral("PrinterInstalledNote"), body);
    column->addWidget(_installedNote);
    if (_type == QLatin1String("usb"))
        _initialUsbConnection = connection;
    else
        _connection->setText(connection);
    _connectionError = dialogErrorLabel(QStringLiteral("PrinterConnectionError"), body);
    column->addWidget(_connectionError);
}

// The usage, then the kitchen categories it prints (hidden for customer receipts alone).
void PrinterDialog::addUsageSection(const SettingsTexts& texts, const QString& usage, QWidget* body,
                                    QVBoxLayout* column) {
    column->addWidget(dialogFieldLabel(texts.printerUsageLabel(), body));
    _usage = dialogChoiceBox(QStringLiteral("PrinterUsageField"), body);
    _usage->addItem(texts.customerReceipts(), QStringLiteral("customer"));
    _usage->addItem(texts.kitchenTickets(), QStringLiteral("kitchen"));
    _usage->addItem(texts.customerAndKitchen(), QStringLiteral("both"));
    _usage->setCurrentIndex(_usage->findData(usage));
    column->addWidget(_usage);
    _categoryBox = new QWidget(body);
    auto* categories = new QVBoxLayout(_categoryBox);
    categories->setContentsMargins(0, 0, 0, 0);
    categories->addWidget(dialogFieldLabel(texts.kitchenCategoriesForPrinter(), _categoryBox));
    categories->addWidget(SettingsParts::secondaryText(texts.kitchenCategoriesHint(), _categoryBox));
    addCategoryChips(QLocale(texts.languageCode()), categories);
    column->addWidget(_categoryBox);
}

// One checkable chip per category, in rows of up to 480 px.
void PrinterDialog::addCategoryChips(const QLocale& locale, QVBoxLayout* categories) {
    QHBoxLayout* chipRow = nullptr;
    int rowWidth = 0;
    for (const PosCategory& category : _in.categories) {
        auto* chip = new QPushButton(category.displayName(locale), _categoryBox);
        chip->setObjectName(QStringLiteral("PrinterCategoryChip"));
        chip->setProperty("categoryId", category.id);
        chip->setCheckable(true);
        chip->setChecked(_selectedCategories.contains(category.id));
        chip->setMinimumHeight(44);
        AppTheme::setShape(chip, AppTheme::Shape::categoryChip);
        connect(chip, &QPushButton::toggled, this, [this, chip](bool on) {
            const QString id = chip->property("categoryId").toString();
            _selectedCategories.removeAll(id);
            if (on) _selectedCategories << id;
        });
        const int chipWidth = chip->sizeHint().width() + 8;
        if (!chipRow || rowWidth + chipWidth > 480) {
            if (chipRow) chipRow->addStretch(1);
            chipRow = new QHBoxLayout;
            chipRow->setSpacing(8);
            categories->addLayout(chipRow);
            rowWidth = 0;
        }
        chipRow->addWidget(chip);
        rowWidth += chipWidth;
        _chips << chip;
    }
    if (chipRow) chipRow->addStretch(1);
}

void PrinterDialog::addWidthSection(const SettingsTexts& texts, const QString& width, QWidget* body,
                                    QVBoxLayout* column) {
    auto* widthField = new AppTextField(texts.actualPrintWidth(), QStringLiteral("72.2"), body);
    _width = widthField->field();
    _width->setObjectName(QStringLiteral("PrinterWidthField"));
    _width->setLayoutDirection(Qt::LeftToRight);
    _width->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    _width->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.,]*")), _width));
    _width->setText(width);
    column->addWidget(widthField);
    column->addWidget(SettingsParts::secondaryText(texts.allowedPrintWidth(), body));
    _widthError = dialogErrorLabel(QStringLiteral("PrinterWidthError"), body);
    column->addWidget(_widthError);
}

// The paper's language; a saved printer also says which language its kitchen tickets take.
void PrinterDialog::addLanguageSection(const SettingsTexts& texts, const QString& language, QWidget* body,
                                       QVBoxLayout* column) {
    column->addWidget(dialogFieldLabel(texts.receiptAndKitchenLanguage(), body));
    _language = dialogChoiceBox(QStringLiteral("PrinterLanguageField"), body);
    _language->addItem(texts.printLanguageArabic(), QStringLiteral("ar"));
    _language->addItem(QStringLiteral("English"), QStringLiteral("en"));
    _language->addItem(texts.printLanguageBoth(), QStringLiteral("both"));
    _language->setCurrentIndex(_language->findData(language));
    column->addWidget(_language);
    if (!_in.existing) return;
    if (const std::optional<QString> note =
            PrinterFormat::kitchenLanguageNote(texts, *_in.existing, _in.store)) {
        QLabel* kitchen = SettingsParts::secondaryText(*note, body);
        kitchen->setObjectName(QStringLiteral("PrinterKitchenLanguageNote"));
        kitchen->setWordWrap(true);
        column->addWidget(kitchen);
    }
}

// The font size: a slider and the percentage it stands at.
void PrinterDialog::addFontSection(const SettingsTexts& texts, double fontScale, QWidget* body,
                                   QVBoxLayout* column) {
    column->addWidget(dialogFieldLabel(texts.receiptFontSize(), body));
    auto* fontRow = new QHBoxLayout;
    _font = new QSlider(Qt::Horizontal, body);
    _font->setObjectName(QStringLiteral("PrinterFontField"));
    _font->setRange(0, 23);
    _font->setMinimumHeight(44);
    _font->setValue(fontStep(fontScale));
    _fontValue = new QLabel(body);
    _fontValue->setObjectName(QStringLiteral("PrinterFontValue"));
    _fontValue->setMinimumWidth(56);
    const auto showFont = [this] {
        _fontValue->setText(QString::number(std::lround(fontScaleAt(_font->value()) * 100)) +
                            QLatin1Char('%'));
    };
    showFont();
    connect(_font, &QSlider::valueChanged, this, showFont);
    fontRow->addWidget(_font, 1);
    fontRow->addWidget(_fontValue);
    column->addLayout(fontRow);
}

// Where the connection test's result shows, hidden until there is one.
void PrinterDialog::addTestResult(Qt::LayoutDirection direction, QWidget* body, QVBoxLayout* column) {
    _testLabel = new QLabel(body);
    _testLabel->setObjectName(QStringLiteral("PrinterTestMessage"));
    _testLabel->setWordWrap(true);
    _testLabel->setAlignment(startEdge(direction) | Qt::AlignVCenter);
    AppTheme::setWeight(_testLabel, AppTheme::Weight::bold);
    AppTheme::setTone(_testLabel, AppTheme::Tone::secondary);
    _testLabel->hide();
    column->addWidget(_testLabel);
}

void PrinterDialog::addButtons(const SettingsTexts& texts, const AppLocalizations& common) {
    QPushButton* cancel = addAction(common.cancel(), QStringLiteral("text"));
    cancel->setObjectName(QStringLiteral("PrinterDialogCancel"));
    connect(cancel, &QPushButton::clicked, this, [this] { done(Rejected); });
    _testButton = addAction(texts.testPrinterConnection(), QStringLiteral("outline"));
    _testButton->setObjectName(QStringLiteral("PrinterDialogTest"));
    connect(_testButton, &QPushButton::clicked, this, [this] {
        const PageGuard guard(this);
        runDetached(QStringLiteral("printer_dialog.test"), [this, guard]() -> QCoro::Task<> {
            if (guard) co_await testConnection();
        });
    });
    QPushButton* saveButton = addAction(common.save());
    saveButton->setObjectName(QStringLiteral("PrinterDialogSave"));
    connect(saveButton, &QPushButton::clicked, this, &PrinterDialog::save);
}

// What a change of the method or the usage does, the wheel over the form, and the refusals that go
// once their field is put right.
void PrinterDialog::connectFields() {
    connect(_kind, &QComboBox::activated, this, [this](int index) {
        if (index < 0) return;
        const QString kind = _kind->itemData(index).toString();
        if (kind == _type) return;
        _type = kind;
        _testMessage.reset();
        _connection->clear();
        _initialUsbConnection.reset();
        kindChanged();
        refreshTestMessage();
    });
    connect(_usage, &QComboBox::activated, this, [this](int) {
        if (_usage->currentData().toString() == QLatin1String("customer")) {
            _selectedCategories.clear();
            for (QPushButton* chip : _chips) {
                const QSignalBlocker quiet(chip);
                chip->setChecked(false);
            }
        }
        usageChanged();
    });
    // Scrolling over a drop-down or the slider scrolls the form instead of changing a value the
    // person never looked at.
    for (QWidget* control : std::initializer_list<QWidget*>{_kind, _installedBox, _usage, _language, _font})
        PageParts::leaveWheelToPage(control);
    // A refusal under a field goes once the field no longer gives it (an address typed after
    // "required"); what is still wrong is told again at the next save or test.
    const auto recheck = [this](QLabel* label, const std::function<std::optional<QString>()>& check) {
        if (label->isHidden()) return;
        const std::optional<QString> now = check();
        if (!now || *now != label->text()) showError(label, std::nullopt);
    };
    connect(_name, &QLineEdit::textChanged, this, [this, recheck] {
        recheck(_nameError, [this] { return PrinterFormat::nameError(SettingsTexts(this), _name->text()); });
    });
    const auto recheckConnection = [this, recheck] {
        recheck(_connectionError, [this] { return connectionError(SettingsTexts(this)); });
    };
    connect(_connection, &QLineEdit::textChanged, this, recheckConnection);
    connect(_installedBox, &QComboBox::currentIndexChanged, this, recheckConnection);
    connect(_kind, &QComboBox::activated, this, recheckConnection);
    connect(_width, &QLineEdit::textChanged, this, [this, recheck] {
        recheck(_widthError,
                [this] { return PrinterFormat::widthError(SettingsTexts(this), _width->text()); });
    });
}

void PrinterDialog::kindChanged() {
    const SettingsTexts texts(this);
    const bool network = _type == QLatin1String("network");
    _connectionLabel->setText(network ? texts.printerHostAndPort() : texts.installedPrinter());
    _connection->setVisible(network);
    _installedBox->setVisible(!network);
    _installedNote->setVisible(!network && _installedLoaded && _installed.empty());
    if (!network && !_installedLoaded) {
        const PageGuard guard(this);
        runDetached(QStringLiteral("printer_dialog.installed_printers"), [this, guard]() -> QCoro::Task<> {
            if (guard) co_await loadInstalledPrinters();
        });
    }
}

QCoro::Task<> PrinterDialog::loadInstalledPrinters() {
    const PageGuard guard(this);
    std::shared_ptr<PrinterDiscoveryService> discovery = _in.discovery;
    std::vector<DiscoveredPrinter> found;
    if (discovery) {
        try {
            found = co_await discovery->discoverNativePrinters();
        } catch (const std::exception&) {
            // No list: nothing can be chosen, and the note says so.
        }
    }
    if (!guard) co_return;
    _installed.clear();
    for (const DiscoveredPrinter& printer : found)
        if (printer.isUsb()) _installed.push_back(printer);
    _installedLoaded = true;
    _installedBox->clear();
    for (const DiscoveredPrinter& printer : _installed)
        _installedBox->addItem(printer.name, printer.connectionUri);
    if (_initialUsbConnection) {
        const QString wanted = printerConnectionIdentity(*_initialUsbConnection, QStringLiteral("usb"));
        int match = -1;
        for (int i = 0; i < static_cast<int>(_installed.size()); ++i)
            if (printerConnectionIdentity(_installed[i].connectionUri, QStringLiteral("usb")) == wanted)
                match = i;
        _installedBox->setCurrentIndex(match);
    }
    const SettingsTexts texts(this);
    _installedNote->setText(texts.noInstalledPrinters());
    _installedNote->setVisible(_type != QLatin1String("network") && _installed.empty());
}

void PrinterDialog::usageChanged() {
    _categoryBox->setVisible(_usage->currentData().toString() != QLatin1String("customer") &&
                             !_in.categories.isEmpty());
}

void PrinterDialog::refreshTestMessage() {
    _testLabel->setVisible(_testMessage.has_value());
    _testLabel->setText(_testMessage.value_or(QString()));
    // The result sits below the form: bring it into view once laid out.
    if (_testMessage && _scrollArea) {
        QPointer<QScrollArea> scroll = _scrollArea;
        QPointer<QLabel> label = _testLabel;
        QTimer::singleShot(0, this, [scroll, label] {
            if (scroll && label) scroll->ensureWidgetVisible(label);
        });
    }
}

QString PrinterDialog::connectionText() const {
    if (_type == QLatin1String("network")) return _connection->text().trimmed();
    return _installedBox->currentIndex() >= 0 ? _installedBox->currentData().toString() : QString();
}

std::optional<QString> PrinterDialog::connectionError(const SettingsTexts& texts) const {
    if (_type != QLatin1String("network")) {
        // Only a printer of the spooler's own list, as the spooler wrote its address.
        const QString chosen = connectionText();
        const bool listed =
            std::any_of(_installed.begin(), _installed.end(), [&chosen](const DiscoveredPrinter& printer) {
                return !chosen.isEmpty() && printer.connectionUri == chosen;
            });
        if (!listed) return texts.chooseInstalledPrinter();
    }
    try {
        PrinterDiscoveryService::normalizeConnectionUri(_type, connectionText());
    } catch (const std::exception& error) {
        return texts.connectionProblem(error);
    }
    return std::nullopt;
}

void PrinterDialog::showError(QLabel* label, const std::optional<QString>& message) {
    label->setText(message.value_or(QString()));
    label->setVisible(message.has_value());
}

bool PrinterDialog::validate() {
    const SettingsTexts texts(this);
    const std::optional<QString> name = PrinterFormat::nameError(texts, _name->text());
    const std::optional<QString> connection = connectionError(texts);
    const std::optional<QString> width = PrinterFormat::widthError(texts, _width->text());
    showError(_nameError, name);
    showError(_connectionError, connection);
    showError(_widthError, width);
    return !name && !connection && !width;
}

PrinterFormat::PrinterDraft PrinterDialog::currentDraft() const {
    PrinterFormat::PrinterDraft draft;
    draft.name = _name->text().trimmed();
    draft.type = _type;
    draft.connection = connectionText();
    draft.usage = _usage->currentData().toString();
    draft.categoryIds = draft.usage == QLatin1String("customer") ? QStringList() : _selectedCategories;
    draft.paperWidth = PrinterFormat::parseWidth(_width->text()).value_or(80.0);
    draft.language = _language->currentData().toString();
    draft.fontScale = fontScaleAt(_font->value());
    return draft;
}

QCoro::Task<> PrinterDialog::testConnection() {
    if (_testing || !validate()) co_return;
    const PageGuard guard(this);
    const SettingsTexts texts(this);
    _testing = true;
    _testMessage.reset();
    _testButton->setEnabled(false);
    refreshTestMessage();
    std::shared_ptr<PrinterDiscoveryService> discovery = _in.discovery;
    QString message;
    try {
        const QString uri = PrinterDiscoveryService::normalizeConnectionUri(_type, connectionText());
        auto probing = discovery->probe(uri);
        const PrinterProbeResult result = co_await std::move(probing);
        message = texts.probeOutcome(result);
    } catch (const std::exception& error) {
        message = texts.connectionTestFailed() +
                  ownDirectionIsland(errorDisplayText(error, WidgetLanguage::of(this)));
    }
    if (!guard) co_return;
    _testMessage = message;
    _testing = false;
    _testButton->setEnabled(true);
    refreshTestMessage();
}

void PrinterDialog::save() {
    if (!validate()) return;
    _result = currentDraft();
    accept();
}

QCoro::Task<std::optional<PrinterFormat::PrinterDraft>> showPrinterDialog(QWidget* context,
                                                                          PrinterDialog::Input input) {
    auto* dialog = new PrinterDialog(std::move(input), context);
    auto result = std::make_shared<std::optional<PrinterFormat::PrinterDraft>>();
    QObject::connect(dialog, &OverlayPanel::finished, dialog,
                     [dialog, result] { *result = dialog->result(); });
    const int code = co_await awaitDialog(dialog);
    if (code != AppDialog::Accepted) co_return std::nullopt;
    co_return *result;
}

} // namespace tpos
