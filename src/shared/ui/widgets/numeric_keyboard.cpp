#include "shared/ui/widgets/numeric_keyboard.h"

#include "shared/ui/theme/app_theme.h"
#include "shared/ui/widgets/app_button.h"
#include "shared/ui/widgets/app_icons.h"
#include "shared/ui/widgets/kit_texts.h"
#include "shared/ui/widgets/widget_language.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace tpos {

NumericEntry::NumericEntry(std::optional<Fils> initial) {
    if (initial && *initial > 0) _text = trimTrailingZeros(FilsMoney::formatKwdValue(*initial));
}

QString NumericEntry::trimTrailingZeros(const QString& text) {
    if (!text.contains(QLatin1Char('.'))) return text;
    QString trimmed = text;
    while (trimmed.endsWith(QLatin1Char('0')))
        trimmed.chop(1);
    if (trimmed.endsWith(QLatin1Char('.'))) trimmed.chop(1);
    return trimmed;
}

void NumericEntry::addKey(QChar key) {
    const bool point = key == QLatin1Char('.');
    if (!point && !(key >= QLatin1Char('0') && key <= QLatin1Char('9'))) return;
    const qsizetype dot = _text.indexOf(QLatin1Char('.'));
    if (point) {
        if (dot >= 0) return;
        if (_text.isEmpty()) {
            _text = QStringLiteral("0.");
            return;
        }
        _text += key;
        return;
    }
    if (dot >= 0) {
        if (_text.size() - dot - 1 >= maxDecimals) return;
        _text += key;
        return;
    }
    if (_text == QLatin1String("0")) {
        _text = key;
        return;
    }
    // A cap on the whole part keeps the amount within fils.
    if (_text.size() >= maxWholeDigits) return;
    _text += key;
}

void NumericEntry::backspace() {
    if (!_text.isEmpty()) _text.chop(1);
}

std::optional<Fils> NumericEntry::fils() const {
    return FilsMoney::parseKwd(_text.isEmpty() ? QStringLiteral("0") : _text);
}

namespace {
constexpr int digitKeyHeight = 64;

QPushButton* digitKey(const QString& label, QWidget* parent) {
    auto* key = new QPushButton(label, parent);
    key->setObjectName(QStringLiteral("NumericKey_%1").arg(label));
    key->setFocusPolicy(Qt::NoFocus);
    key->setFixedHeight(digitKeyHeight);
    key->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    AppTheme::setShape(key, AppTheme::Shape::digitKey);
    return key;
}

QToolButton* actionKey(AppGlyph glyph, AppTheme::Tone tone, const QString& tooltip, const QString& name,
                       QWidget* parent) {
    auto* key = new QToolButton(parent);
    key->setObjectName(name);
    key->setFocusPolicy(Qt::NoFocus);
    key->setFixedHeight(digitKeyHeight);
    key->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    key->setIcon(AppIcons::glyph(glyph, AppTheme::color(tone)));
    key->setIconSize(QSize(28, 28));
    key->setToolTip(tooltip);
    AppTheme::setShape(key, AppTheme::Shape::actionKey);
    AppTheme::setTone(key, tone);
    return key;
}
} // namespace

NumericKeyboardSheet::NumericKeyboardSheet(QWidget* context, const QString& title,
                                           std::optional<Fils> initial, const QString& currency)
    : BottomSheet(context), _entry(initial) {
    setObjectName(QStringLiteral("NumericKeyboardSheet"));
    setMaximumWidth(QWIDGETSIZE_MAX);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 20);
    column->setSpacing(12);
    column->addLayout(buildHeader(title));
    column->addWidget(
        buildDisplay(currency.isEmpty() ? FilsMoney::currencySign(WidgetLanguage::of(context)) : currency));
    column->addLayout(buildKeys());
    auto* confirm = new AppButton(
        WidgetLanguage::texts(this).confirm(), [this] { press(QLatin1Char('=')); }, AppButtonVariant::primary,
        AppButtonSize::medium, AppGlyph::check, true, this);
    confirm->setObjectName(QStringLiteral("NumericKeyboardConfirm"));
    confirm->setFocusPolicy(Qt::NoFocus);
    confirm->setMinimumHeight(56);
    column->addWidget(confirm);
    refresh();
}

// The title, and cancel at its end.
QHBoxLayout* NumericKeyboardSheet::buildHeader(const QString& title) {
    auto* header = new QHBoxLayout;
    auto* heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("NumericKeyboardTitle"));
    heading->setWordWrap(true);
    heading->setMaximumHeight(QFontMetrics(heading->font()).height() * 2 + 24);
    AppTheme::setTextRole(heading, AppTheme::TextRole::title);
    header->addWidget(heading, 1);
    auto* cancel = new QPushButton(WidgetLanguage::texts(this).cancel(), this);
    cancel->setObjectName(QStringLiteral("NumericKeyboardCancel"));
    cancel->setProperty("variant", "text");
    cancel->setFocusPolicy(Qt::NoFocus);
    connect(cancel, &QPushButton::clicked, this, [this] { finish(std::nullopt); });
    header->addWidget(cancel);
    return header;
}

// The amount as typed, left to right in both languages, the currency after it.
QFrame* NumericKeyboardSheet::buildDisplay(const QString& currency) {
    auto* displayBox = new QFrame(this);
    displayBox->setObjectName(QStringLiteral("NumericKeyboardDisplayBox"));
    AppTheme::setSurface(displayBox, AppTheme::Surface::amountDisplay);
    displayBox->setLayoutDirection(Qt::LeftToRight);
    auto* displayRow = new QHBoxLayout(displayBox);
    displayRow->setContentsMargins(16, 8, 16, 8);
    _display = new QLabel(displayBox);
    _display->setObjectName(QStringLiteral("NumericKeyboardDisplay"));
    AppTheme::setTextRole(_display, AppTheme::TextRole::amountEntry);
    displayRow->addStretch(1);
    displayRow->addWidget(_display);
    auto* unit = new QLabel(currency, displayBox);
    unit->setObjectName(QStringLiteral("NumericKeyboardCurrency"));
    AppTheme::setTextRole(unit, AppTheme::TextRole::titleLarge, AppTheme::Weight::regular);
    AppTheme::setTone(unit, AppTheme::Tone::muted);
    displayRow->addSpacing(8);
    displayRow->addWidget(unit, 0, Qt::AlignBaseline);
    return displayBox;
}

// The digits, clear and the point three to a row, backspace under them. Key rows follow the layout
// direction: in Arabic the first key of a row is at the right.
QGridLayout* NumericKeyboardSheet::buildKeys() {
    auto* grid = new QGridLayout;
    grid->setSpacing(10);
    const QString rows[4][3] = {{"1", "2", "3"}, {"4", "5", "6"}, {"7", "8", "9"}, {"C", "0", "."}};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 3; ++c) {
            const QString label = rows[r][c];
            QAbstractButton* key = nullptr;
            if (label == QLatin1String("C")) {
                // The word, not a glyph: three lines read as a menu, not as "clear".
                const QString clear = WidgetLanguage::texts(this).clear();
                QToolButton* clearKey = actionKey(AppGlyph::clearAll, AppTheme::Tone::warning, clear,
                                                  QStringLiteral("NumericKeyClear"), this);
                clearKey->setIcon(QIcon());
                clearKey->setText(clear);
                clearKey->setAccessibleName(clear);
                clearKey->setToolButtonStyle(Qt::ToolButtonTextOnly);
                AppTheme::setTextRole(clearKey, AppTheme::TextRole::title, AppTheme::Weight::bold);
                key = clearKey;
            } else {
                key = digitKey(label, this);
            }
            const QChar symbol = label.at(0);
            connect(key, &QAbstractButton::clicked, this, [this, symbol] { press(symbol); });
            grid->addWidget(key, r, c);
        }
    }
    QToolButton* backspace = actionKey(AppGlyph::backspace, AppTheme::Tone::error, KitTexts(this).backspace(),
                                       QStringLiteral("NumericKeyBackspace"), this);
    connect(backspace, &QToolButton::clicked, this, [this] { press(QLatin1Char('<')); });
    grid->addWidget(backspace, 4, 0, 1, 3);
    return grid;
}

void NumericKeyboardSheet::press(QChar key) {
    if (key == QLatin1Char('C')) {
        _entry.clear();
    } else if (key == QLatin1Char('<')) {
        _entry.backspace();
    } else if (key == QLatin1Char('=')) {
        const std::optional<Fils> fils = _entry.fils();
        if (fils && *fils >= 0) finish(QVariant::fromValue<qint64>(*fils));
        return;
    } else {
        _entry.addKey(key);
    }
    refresh();
}

void NumericKeyboardSheet::refresh() {
    _display->setText(_entry.displayText());
}

QCoro::Task<std::optional<Fils>> showNumericFilsKeyboard(QWidget* context, std::optional<Fils> initial,
                                                         QString title, QString currency) {
    auto* sheet = new NumericKeyboardSheet(context, title, initial, currency);
    const std::optional<qint64> fils = co_await presentOverlayAs<qint64>(sheet);
    if (!fils) co_return std::nullopt;
    co_return Fils{*fils};
}

QCoro::Task<std::optional<double>> showNumericKeyboard(QWidget* context, QString title, double initial) {
    const std::optional<Fils> start = FilsMoney::parseKwd(QString::number(initial, 'f', 3));
    auto keypad = showNumericFilsKeyboard(context, start, std::move(title), QStringLiteral("%"));
    const std::optional<Fils> fils = co_await std::move(keypad);
    if (!fils) co_return std::nullopt;
    co_return static_cast<double>(*fils) / 1000.0;
}

} // namespace tpos
