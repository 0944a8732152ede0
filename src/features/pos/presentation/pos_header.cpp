#include "features/pos/presentation/pos_header.h"

#include "core/utils/detached_task.h"
#include "features/online_orders/application/online_orders_controller.h"
#include "features/pos/presentation/selling_texts.h"
#include "features/register/models/pos_bootstrap.h"
#include "shared/services/printing/printers/pos_receipt_actions.h"
#include "shared/ui/router/page_guard.h"
#include "shared/ui/theme/app_theme.h"
#include "shared/ui/widgets/app_confirm_dialog.h"
#include "shared/ui/widgets/app_icons.h"
#include "shared/ui/widgets/app_toast.h"
#include "shared/ui/widgets/bidi_text.h"
#include "shared/ui/widgets/print_job_texts.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <algorithm>

namespace tpos {

namespace {

QToolButton* headerIconButton(AppGlyph glyph, AppTheme::Tone tone, const QString& tooltip, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setIcon(AppIcons::glyph(glyph, AppTheme::color(tone)));
    button->setIconSize(QSize(24, 24));
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumSize(46, 46);
    AppTheme::setShape(button, AppTheme::Shape::headerButton);
    return button;
}

QLabel* countBadge(QWidget* parent) {
    auto* badge = new QLabel(parent);
    badge->setAlignment(Qt::AlignCenter);
    badge->setMinimumSize(18, 18);
    AppTheme::setShape(badge, AppTheme::Shape::countBadge);
    AppTheme::setTextRole(badge, AppTheme::TextRole::overline, AppTheme::Weight::bold);
    badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    badge->hide();
    return badge;
}

void placeBadge(QLabel* badge, QWidget* button) {
    badge->adjustSize();
    const int x = button->isRightToLeft() ? 0 : button->width() - badge->width();
    badge->move(x, 0);
    badge->raise();
}

constexpr int compactRestaurantBelow = 1210;
constexpr int compactRetailBelow = 520;
constexpr int narrowBelow = 760;
constexpr int narrowSearchWidth = 180;
constexpr int narrowHeldOrdersWidth = 170;

// Opens `menu` under `anchor`, lined up with its start edge (its end edge in right to left), and moved
// to lie wholly inside the window: the menu is measured once styled, so no entry ends past the edge.
void popUpInsideWindow(QMenu* menu, const QWidget* anchor) {
    menu->ensurePolished();
    menu->adjustSize();
    const QSize size = menu->sizeHint().expandedTo(menu->size());
    const QRect button(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    const QWidget* window = anchor->window();
    const QRect area(window->mapToGlobal(QPoint(0, 0)), window->size());
    int x = anchor->isRightToLeft() ? button.right() + 1 - size.width() : button.left();
    x = std::clamp(x, area.left(), std::max(area.left(), area.right() + 1 - size.width()));
    int y = button.bottom() + 1;
    if (y + size.height() > area.bottom() + 1) y = std::max(area.top(), area.bottom() + 1 - size.height());
    menu->popup(QPoint(x, y));
}

// The held orders' rows. The list has no current value, so on opening the view makes its first row
// current and would frame that row's caption alone, the receipt icon left outside, as if the row
// were narrower than the list; a row is marked only when chosen, and then across its whole width.
class HeldOrderRowDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem row = option;
        row.state &= ~QStyle::State_HasFocus;
        QStyledItemDelegate::paint(painter, row, index);
    }
};

// The held orders' drop-down. Its list drops at least as wide as the box and, where an order's
// caption needs more (the box is 170 wide on a narrow window), that much wider, from the box's start
// edge (its right edge in Arabic) and inside the window, as the header's menus.
class HeldOrdersBox final : public QComboBox {
public:
    explicit HeldOrdersBox(QWidget* parent) : QComboBox(parent) {
        setItemDelegate(new HeldOrderRowDelegate(this));
    }

    void showPopup() override {
        QComboBox::showPopup();
        QAbstractItemView* list = view();
        QWidget* popup = list->window();
        const int frame = popup->width() - list->viewport()->width();
        const int width = std::max(this->width(), list->sizeHintForColumn(0) + frame);
        const QPoint boxAt = mapToGlobal(QPoint(0, 0));
        const QRect area(window()->mapToGlobal(QPoint(0, 0)), window()->size());
        int x = isRightToLeft() ? boxAt.x() + this->width() - width : boxAt.x();
        x = std::clamp(x, area.left(), std::max(area.left(), area.right() + 1 - width));
        popup->setGeometry(x, popup->y(), width, popup->height());
    }

    // The face: `words` and the count of held orders. When the box is too narrow for both (170 wide
    // on a narrow window) the words give way, never the count.
    void setFace(const QString& words, int count) {
        _words = words;
        _count = QStringLiteral(" (%1)").arg(count);
        refreshFace();
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QComboBox::resizeEvent(event);
        refreshFace();
    }
    void changeEvent(QEvent* event) override {
        QComboBox::changeEvent(event);
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) refreshFace();
    }

private:
    void refreshFace() {
        QStyleOptionComboBox option;
        initStyleOption(&option);
        const int room =
            style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this).width();
        const QFontMetrics metrics(font());
        const QString words =
            metrics.elidedText(_words, Qt::ElideRight, std::max(0, room - metrics.horizontalAdvance(_count)));
        setPlaceholderText(words + _count);
    }

    QString _words;
    QString _count;
};

} // namespace

PosHeader::PosHeader(QString mode, QString searchQuery, Actions actions, Services services, QWidget* parent)
    : QFrame(parent), _mode(std::move(mode)), _actions(std::move(actions)), _s(std::move(services)) {
    setObjectName(QStringLiteral("PosHeader"));
    setMinimumHeight(64);
    // The restaurant's held orders are the drop-down list at the end: no held-invoices button there.
    _showsHeld = !restaurant();
    AppTheme::setSurface(this, AppTheme::Surface::headerBar);
    const SellingTexts texts(parent);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(2);

    _bell = headerIconButton(AppGlyph::globe, AppTheme::Tone::onSurface, texts.websiteOrders(), this);
    _bell->setObjectName(QStringLiteral("OnlineOrdersBell"));
    _bellBadge = countBadge(_bell);
    connect(_bell, &QToolButton::clicked, this, [this] { showOnlineOrdersMenu(); });
    row->addWidget(_bell);

    row->addWidget(buildLanguageButton(texts));
    QToolButton* printLast =
        headerIconButton(AppGlyph::printer, AppTheme::Tone::onSurface, texts.printLastInvoice(), this);
    printLast->setObjectName(QStringLiteral("PrintLastInvoiceButton"));
    connect(printLast, &QToolButton::clicked, this, [this] { askToPrintLastInvoice(); });
    _printLast = printLast;
    row->addWidget(_printLast);

    QToolButton* held =
        headerIconButton(AppGlyph::clock, AppTheme::Tone::onSurface, texts.heldInvoices(), this);
    held->setObjectName(QStringLiteral("HeldInvoicesButton"));
    _heldBadge = countBadge(held);
    connect(held, &QToolButton::clicked, this, [this] { run(_actions.heldInvoices); });
    _held = held;
    row->addWidget(_held);

    QToolButton* more =
        headerIconButton(AppGlyph::menu, AppTheme::Tone::onSurface, texts.moreActions(), this);
    more->setObjectName(QStringLiteral("PosHeaderMore"));
    connect(more, &QToolButton::clicked, this, [this] { showMoreMenu(); });
    _more = more;
    row->addWidget(_more);

    addNavigationButtons(texts, row);
    row->addSpacing(6);

    buildSearchField(texts, searchQuery);
    row->addWidget(_search, restaurant() ? 0 : 1);

    buildHeldOrdersList();
    if (restaurant()) {
        row->addStretch(1);
        row->addSpacing(6);
        row->addWidget(_heldOrdersList);
    } else {
        _heldOrdersList->hide();
    }

    if (_s.onlineOrders)
        connect(_s.onlineOrders.get(), &StateNotifierBase::changed, this, [this] { refreshBell(); });
    refreshBell();
    refreshLanguageButton();
    setHeldOrders({});
    relayout();
    if (restaurant())
        QMetaObject::invokeMethod(
            this, [this] { loadInvoiceLanguage(); }, Qt::QueuedConnection);
}

// The invoice language's button: the document mark beside the language the invoices print in.
QToolButton* PosHeader::buildLanguageButton(const SellingTexts& texts) {
    auto* language = new QToolButton(this);
    language->setObjectName(QStringLiteral("InvoiceLanguageButton"));
    language->setIcon(AppIcons::glyph(AppGlyph::document, AppTheme::color(AppTheme::Tone::onSurface)));
    language->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    language->setMinimumSize(62, 42);
    language->setFocusPolicy(Qt::NoFocus);
    language->setToolTip(texts.switchInvoiceLanguage());
    language->setAccessibleName(texts.switchInvoiceLanguage());
    AppTheme::setShape(language, AppTheme::Shape::outlinedButton);
    AppTheme::setWeight(language, AppTheme::Weight::heavy);
    connect(language, &QToolButton::clicked, this, [this] { toggleInvoiceLanguage(); });
    _language = language;
    return language;
}

// The buttons that lead away from the selling screen, each named for the page it opens: settings,
// closing the shift, recent receipts, sync and home.
void PosHeader::addNavigationButtons(const SellingTexts& texts, QHBoxLayout* row) {
    struct Nav {
        const char* name;
        AppGlyph glyph;
        AppTheme::Tone tone;
        QString label;
        const char* value;
    };
    const Nav navigation[] = {
        {"PrinterSettingsButton", AppGlyph::gear, AppTheme::Tone::onSurface, texts.common().settings(),
         "printer"},
        {"CloseShiftButton", AppGlyph::shift, AppTheme::Tone::error, texts.common().closeShift(), "shift"},
        {"RecentReceiptsButton", AppGlyph::document, AppTheme::Tone::onSurface, texts.recentReceipts(),
         "recent"},
        {"SyncButton", AppGlyph::sync, AppTheme::Tone::onSurface, texts.common().sync(), "sync"},
        {"HomeButton", AppGlyph::signOut, AppTheme::Tone::onSurface, texts.home(), "exit"},
    };
    for (const Nav& nav : navigation) {
        QToolButton* button = headerIconButton(nav.glyph, nav.tone, nav.label, this);
        button->setObjectName(QString::fromLatin1(nav.name));
        const QString value = QString::fromLatin1(nav.value);
        button->setProperty("navigationValue", value);
        connect(button, &QToolButton::clicked, this, [this, value] { handleMenuAction(value); });
        _navigation << button;
        row->addWidget(button);
    }
}

void PosHeader::buildSearchField(const SellingTexts& texts, const QString& searchQuery) {
    _search = new QLineEdit(this);
    _search->setObjectName(QStringLiteral("PosSearchField"));
    _search->setPlaceholderText(texts.common().searchProduct());
    _search->setText(searchQuery);
    _search->setClearButtonEnabled(true);
    _search->setMinimumHeight(46);
    _search->addAction(AppIcons::glyph(AppGlyph::search, AppTheme::color(AppTheme::Tone::muted)),
                       QLineEdit::LeadingPosition);
    AppTheme::setShape(_search, AppTheme::Shape::searchField);
    AppTheme::setTextRole(_search, AppTheme::TextRole::bodyLarge);
    connect(_search, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (_actions.searchChanged) _actions.searchChanged(text);
    });
}

// A drop-down list without a current value: its face counts the held orders, choosing one switches
// to it.
void PosHeader::buildHeldOrdersList() {
    _heldOrdersList = new HeldOrdersBox(this);
    _heldOrdersList->setObjectName(QStringLiteral("HeldOrdersList"));
    _heldOrdersList->setFocusPolicy(Qt::NoFocus);
    _heldOrdersList->setMinimumHeight(46);
    _heldOrdersList->setIconSize(QSize(18, 18));
    AppTheme::setShape(_heldOrdersList, AppTheme::Shape::compactField);
    AppTheme::setWeight(_heldOrdersList, AppTheme::Weight::bold);
    connect(_heldOrdersList, &QComboBox::activated, this, [this](int index) {
        const QString id = _heldOrdersList->itemData(index).toString();
        _heldOrdersList->setCurrentIndex(-1);
        if (!id.isEmpty() && _actions.heldOrderChosen) _actions.heldOrderChosen(id);
    });
}

bool PosHeader::restaurant() const {
    return _mode == QLatin1String("restaurant");
}

bool PosHeader::isCompact() const {
    return width() < (restaurant() ? compactRestaurantBelow : compactRetailBelow);
}

bool PosHeader::isNarrow() const {
    return width() < narrowBelow;
}

QSize PosHeader::minimumSizeHint() const {
    // The bar folds its buttons into the "more" menu as it narrows, and that needs a width below
    // the wide form's: were it to ask for what it shows now, a window shrunk at once from a wide bar
    // would stop where the wide icons end, and only a second shrink would go through.
    const auto room = [](const QWidget* widget) {
        return std::max(widget->minimumSizeHint().width(), widget->minimumWidth());
    };
    const QLayout* row = layout();
    const int gap = std::max(row->spacing(), 0);
    const QMargins margins = row->contentsMargins();
    int width = margins.left() + margins.right();
    for (const QWidget* kept : {static_cast<const QWidget*>(_bell), static_cast<const QWidget*>(_held),
                                static_cast<const QWidget*>(_more)}) {
        if (kept == _held && !_showsHeld) continue;
        if (kept == _bell && _bell->isHidden()) continue;
        width += room(kept) + gap;
    }
    width += 6 + gap;
    if (restaurant()) {
        width += narrowSearchWidth + gap + 6 + gap + narrowHeldOrdersWidth;
    } else {
        width += room(_search);
    }
    return QSize(width, QFrame::minimumSizeHint().height());
}

void PosHeader::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    relayout();
}

void PosHeader::relayout() {
    const bool compact = isCompact();
    _language->setVisible(restaurant() && !compact);
    _printLast->setVisible(restaurant() && !compact);
    _held->setVisible(_showsHeld);
    _more->setVisible(compact);
    for (QAbstractButton* button : _navigation)
        button->setVisible(!compact && offers(button->property("navigationValue").toString()));
    if (restaurant()) {
        _search->setFixedWidth(isNarrow() ? narrowSearchWidth : 300);
        _heldOrdersList->setFixedWidth(isNarrow() ? narrowHeldOrdersWidth : (compact ? 300 : 390));
    }
    placeBadge(_heldBadge, _held);
    placeBadge(_bellBadge, _bell);
}

void PosHeader::setHeldCount(int count) {
    _heldCount = count;
    _heldBadge->setText(QString::number(count));
    _heldBadge->setVisible(count > 0);
    placeBadge(_heldBadge, _held);
}

void PosHeader::setShowsHeldInvoicesButton(bool shows) {
    _showsHeld = shows;
    relayout();
}

void PosHeader::setHeldOrders(std::vector<PosHeaderHeldOrder> orders) {
    _heldOrders = std::move(orders);
    const SellingTexts texts(this);
    const QSignalBlocker quiet(_heldOrdersList);
    _heldOrdersList->clear();
    const QIcon receipt = AppIcons::glyph(AppGlyph::document, AppTheme::color(AppTheme::Tone::onSurface));
    for (const PosHeaderHeldOrder& order : _heldOrders)
        _heldOrdersList->addItem(receipt, order.caption(), order.id);
    _heldOrdersList->setCurrentIndex(-1);
    QString words = texts.heldOrdersPrefix();
    if (words.endsWith(QLatin1Char('('))) words.chop(1);
    static_cast<HeldOrdersBox*>(_heldOrdersList)
        ->setFace(words.trimmed(), static_cast<int>(_heldOrders.size()));
    _heldOrdersList->setEnabled(!_heldOrders.empty() && static_cast<bool>(_actions.heldOrderChosen));
}

void PosHeader::setSearchQuery(const QString& query) {
    if (query == _search->text()) return;
    _search->setText(query);
    _search->setCursorPosition(static_cast<int>(query.size()));
}

QStringList PosHeader::menuValues() const {
    QStringList values;
    if (restaurant()) values << QStringLiteral("invoice_language") << QStringLiteral("print_last");
    for (const QString& value : {QStringLiteral("recent"), QStringLiteral("printer"), QStringLiteral("shift"),
                                 QStringLiteral("sync"), QStringLiteral("exit")}) {
        if (offers(value)) values << value;
    }
    return values;
}

bool PosHeader::offers(const QString& value) const {
    if (value == QLatin1String("recent")) return static_cast<bool>(_actions.recentReceipts);
    if (value == QLatin1String("printer")) return static_cast<bool>(_actions.printerSettings);
    if (value == QLatin1String("shift")) return static_cast<bool>(_actions.closeShift);
    if (value == QLatin1String("sync")) return static_cast<bool>(_actions.sync);
    if (value == QLatin1String("exit")) return static_cast<bool>(_actions.home);
    return true;
}

void PosHeader::run(const std::function<void()>& action) const {
    if (action) action();
}

void PosHeader::handleMenuAction(const QString& value) {
    if (value == QLatin1String("invoice_language")) {
        if (restaurant()) toggleInvoiceLanguage();
    } else if (value == QLatin1String("print_last")) {
        if (restaurant()) askToPrintLastInvoice();
    } else if (value == QLatin1String("recent")) {
        run(_actions.recentReceipts);
    } else if (value == QLatin1String("printer")) {
        run(_actions.printerSettings);
    } else if (value == QLatin1String("shift")) {
        run(_actions.closeShift);
    } else if (value == QLatin1String("sync")) {
        run(_actions.sync);
    } else if (value == QLatin1String("exit")) {
        run(_actions.home);
    }
}

void PosHeader::showMoreMenu() {
    const SellingTexts texts(this);
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("PosHeaderMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QHash<QString, std::pair<AppGlyph, QString>> entries{
        {QStringLiteral("invoice_language"),
         {AppGlyph::document, texts.invoiceLanguagePrefix() + texts.invoiceLanguageName(_invoiceLanguage)}},
        {QStringLiteral("print_last"), {AppGlyph::printer, texts.printLastInvoice()}},
        {QStringLiteral("recent"), {AppGlyph::document, texts.recentReceipts()}},
        {QStringLiteral("printer"), {AppGlyph::gear, texts.common().settings()}},
        {QStringLiteral("shift"), {AppGlyph::shift, texts.common().closeShift()}},
        {QStringLiteral("sync"), {AppGlyph::sync, texts.common().sync()}},
        {QStringLiteral("exit"), {AppGlyph::signOut, texts.home()}},
    };
    for (const QString& value : menuValues()) {
        const auto& [glyph, label] = entries.value(value);
        const AppTheme::Tone tone =
            value == QLatin1String("shift") ? AppTheme::Tone::error : AppTheme::Tone::onSurface;
        menu->addAction(AppIcons::glyph(glyph, AppTheme::color(tone)), label, this,
                        [this, value] { handleMenuAction(value); });
    }
    _menu = menu;
    popUpInsideWindow(menu, _more);
}

QStringList PosHeader::onlineOrderEntries() const {
    const SellingTexts texts(this);
    QStringList entries;
    const std::optional<OnlineOrdersState> state =
        _s.onlineOrders ? _s.onlineOrders->current() : std::nullopt;
    if (!state || state->orders.empty()) return {texts.noNewOrders()};
    for (const OnlineOrder& order : state->orders)
        entries << onlineOrderEntry(order, texts.languageCode());
    return entries;
}

QString PosHeader::onlineOrderEntry(const OnlineOrder& order, const QString& languageCode) {
    const SellingTexts texts(languageCode);
    // The number and the phone read left to right, and a name in its own direction, inside an
    // Arabic line ("+965…", not "…965+").
    const QString who = order.customerName    ? ownDirectionIsland(*order.customerName)
                        : order.customerPhone ? leftToRightIsland(*order.customerPhone)
                                              : QStringLiteral("-");
    const QString line = leftToRightIsland(order.orderNumber) + QStringLiteral(" — ") +
                         order.typeLabel(texts.arabic()) + QStringLiteral(" • ") + who;
    // A menu lays its entries out left to right whatever its direction: an Arabic line is a
    // right-to-left island of its own.
    return texts.arabic() ? QChar(0x2067) + line + QChar(0x2069) : line; // RIGHT-TO-LEFT ISOLATE ... POP
}

void PosHeader::refreshBell() {
    const std::optional<OnlineOrdersState> state =
        _s.onlineOrders ? _s.onlineOrders->current() : std::nullopt;
    const bool shown = state && state->enabled;
    _bell->setVisible(shown);
    if (!shown) return;
    const bool any = !state->orders.empty();
    _bell->setIcon(AppIcons::glyph(
        AppGlyph::globe, AppTheme::color(any ? AppTheme::Tone::primary : AppTheme::Tone::onSurface)));
    _bellBadge->setText(QString::number(state->orders.size()));
    _bellBadge->setVisible(any);
    placeBadge(_bellBadge, _bell);
}

void PosHeader::showOnlineOrdersMenu() {
    const std::optional<OnlineOrdersState> state =
        _s.onlineOrders ? _s.onlineOrders->current() : std::nullopt;
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("OnlineOrdersMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QStringList entries = onlineOrderEntries();
    if (!state || state->orders.empty()) {
        menu->addAction(entries.value(0))->setEnabled(false);
    } else {
        for (std::size_t i = 0; i < state->orders.size(); ++i) {
            const std::int64_t id = state->orders[i].id;
            menu->addAction(AppIcons::glyph(AppGlyph::globe, AppTheme::color(AppTheme::Tone::primary)),
                            entries.value(static_cast<qsizetype>(i)), this,
                            [this, id] { chooseOnlineOrder(id); });
        }
    }
    _menu = menu;
    popUpInsideWindow(menu, _bell);
}

void PosHeader::chooseOnlineOrder(std::int64_t id) {
    if (_s.onlineOrders) _s.onlineOrders->select(id);
}

void PosHeader::refreshLanguageButton() {
    _language->setText(_invoiceLanguage.toUpper());
    _language->setEnabled(!_languageSaving);
    _printLast->setEnabled(!_printing);
}

void PosHeader::askToPrintLastInvoice() {
    if (_printing || _askingToPrint) return;
    _askingToPrint = true;
    const PageGuard guard(this);
    runDetached(QStringLiteral("header.askToPrintLastInvoice"), [this, guard]() -> QCoro::Task<> {
        const SellingTexts texts(this);
        ConfirmDialogOptions options;
        options.confirmLabel = texts.printLastInvoiceConfirm();
        auto asking =
            showAppConfirmDialog(this, texts.printLastInvoiceQuestion(), texts.printLastInvoice(), options);
        const std::optional<bool> answer = co_await std::move(asking);
        if (!guard) co_return;
        _askingToPrint = false;
        if (answer == true) printLastInvoice();
    });
}

void PosHeader::printLastInvoice() {
    if (_printing) return;
    const std::optional<PosBootstrap> context = _s.registerContext ? _s.registerContext() : std::nullopt;
    if (!context) {
        AppToast::show(this, SellingTexts(this).posSettingsNotReady(), ToastKind::failure);
        return;
    }
    _printing = true;
    refreshLanguageButton();
    auto job = [](PosHeader* header, std::shared_ptr<PosReceiptActions> receipts, Json printers,
                  QString language) -> QCoro::Task<> {
        const PageGuard guard(header);
        const SellingTexts texts(language);
        QString message;
        ToastKind kind = ToastKind::failure;
        try {
            const PosReceiptActions::LastInvoiceReprint result =
                co_await receipts->printLastInvoice(std::move(printers));
            switch (result.outcome) {
            case PosReceiptActions::LastInvoicePrint::noInvoice: message = texts.noPreviousInvoice(); break;
            case PosReceiptActions::LastInvoicePrint::printed:
                message = texts.lastInvoiceSent();
                kind = ToastKind::success;
                break;
            case PosReceiptActions::LastInvoicePrint::notPrinted:
                // An attempt that failed is told as a sale tells it: the printer, and whether the
                // receipt prints by itself once it is back.
                if (result.job && result.job->status == LocalPrintJobStatus::failed) {
                    message = PrintJobTexts(language).attemptFailed(*result.job);
                    kind = ToastKind::warning;
                } else {
                    message = texts.lastInvoiceNotPrinted();
                }
                break;
            }
        } catch (const std::exception&) {
            message = texts.lastInvoicePrintError();
        }
        if (!guard) co_return;
        header->_printing = false;
        header->refreshLanguageButton();
        AppToast::show(header, message, kind);
    };
    std::shared_ptr<PosReceiptActions> receipts = _s.receipts;
    Json printers = context->printers;
    const QString language = SellingTexts(this).languageCode();
    runDetached(QStringLiteral("header.printLastInvoice"), [job, this, receipts, printers, language] {
        return job(this, receipts, printers, language);
    });
}

void PosHeader::loadInvoiceLanguage() {
    if (_languageLoaded || _languageLoading || !restaurant()) return;
    const std::optional<PosBootstrap> context = _s.registerContext ? _s.registerContext() : std::nullopt;
    if (!context || !_s.receipts) return;
    _languageLoading = true;
    auto job = [](PosHeader* header, std::shared_ptr<PosReceiptActions> receipts, Json printers,
                  Json store) -> QCoro::Task<> {
        const PageGuard guard(header);
        std::optional<QString> language;
        try {
            language = co_await receipts->invoiceLanguage(std::move(printers), std::move(store));
        } catch (const std::exception&) {
        }
        if (!guard) co_return;
        header->_languageLoading = false;
        if (!language) co_return;
        header->_invoiceLanguage = *language;
        header->_languageLoaded = true;
        header->refreshLanguageButton();
    };
    std::shared_ptr<PosReceiptActions> receipts = _s.receipts;
    Json printers = context->printers;
    Json store = context->store;
    runDetached(QStringLiteral("header.loadInvoiceLanguage"),
                [job, this, receipts, printers, store] { return job(this, receipts, printers, store); });
}

void PosHeader::toggleInvoiceLanguage() {
    if (_languageSaving) return;
    const std::optional<PosBootstrap> context = _s.registerContext ? _s.registerContext() : std::nullopt;
    if (!context) {
        AppToast::show(this, SellingTexts(this).posSettingsNotReady(), ToastKind::failure);
        return;
    }
    const QString next =
        _invoiceLanguage == QLatin1String("ar") ? QStringLiteral("en") : QStringLiteral("ar");
    _languageSaving = true;
    refreshLanguageButton();
    auto job = [](PosHeader* header, std::shared_ptr<PosReceiptActions> receipts, Json printers, QString next,
                  QString language) -> QCoro::Task<> {
        const PageGuard guard(header);
        const SellingTexts texts(language);
        QString message;
        std::optional<QString> saved;
        try {
            saved = co_await receipts->setInvoiceLanguage(std::move(printers), next);
            message = saved ? texts.invoiceLanguageNow(*saved) : texts.addCustomerPrinterFirst();
        } catch (const std::exception&) {
            message = texts.invoiceLanguageNotChanged();
        }
        const ToastKind kind = saved ? ToastKind::success : ToastKind::failure;
        if (!guard) co_return;
        header->_languageSaving = false;
        if (saved) {
            header->_invoiceLanguage = *saved;
            header->_languageLoaded = true;
        }
        header->refreshLanguageButton();
        AppToast::show(header, message, kind);
    };
    std::shared_ptr<PosReceiptActions> receipts = _s.receipts;
    Json printers = context->printers;
    const QString language = SellingTexts(this).languageCode();
    runDetached(QStringLiteral("header.toggleInvoiceLanguage"),
                [job, this, receipts, printers, next, language] {
                    return job(this, receipts, printers, next, language);
                });
}

} // namespace tpos
