#include "features/pos_restaurant/presentation/restaurant_cart_panel.h"

#include "core/money/fils_arithmetic.h"
#include "core/money/fils_money.h"
#include "core/utils/detached_task.h"
#include "core/utils/json_read.h"
#include "features/cart/application/cart_controller.h"
#include "features/modifiers/data/product_modifier_repository.h"
#include "features/modifiers/presentation/chosen_modifier_text.h"
#include "features/modifiers/presentation/modifier_selection_dialog.h"
#include "features/pos/presentation/cart_parts.h"
#include "features/pos/presentation/pos_discount_editor.h"
#include "features/pos_restaurant/presentation/restaurant_texts.h"
#include "features/register/application/pos_bootstrap_controller.h"
#include "shared/services/printing/documents/receipt_values.h"
#include "shared/services/printing/runs/print_run.h"
#include "shared/ui/router/page_guard.h"
#include "shared/ui/theme/app_theme.h"
#include "shared/ui/widgets/app_button.h"
#include "shared/ui/widgets/app_dialog.h"
#include "shared/ui/widgets/app_icons.h"
#include "shared/ui/widgets/app_spinner.h"
#include "shared/ui/widgets/app_toast.h"
#include "shared/ui/widgets/bidi_text.h"
#include "shared/ui/widgets/elided_label.h"
#include "shared/ui/widgets/page_parts.h"
#include "shared/ui/widgets/virtual_text_keyboard.h"
#include "shared/ui/widgets/widget_language.h"

#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTextDocument>
#include <QTextOption>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace tpos {

namespace {

QToolButton* roundButton(AppGlyph glyph, QColor color, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setIcon(AppIcons::glyph(glyph, color));
    button->setIconSize(QSize(20, 20));
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedSize(44, 44);
    AppTheme::setShape(button, AppTheme::Shape::roundButton);
    return button;
}

// A line's notes or options: an outlined square of touch size with its mark, the label as tooltip.
QPushButton* outlinedButton(const QString& text, AppGlyph glyph, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setIcon(AppIcons::glyph(glyph, AppTheme::color(AppTheme::Tone::primary)));
    button->setIconSize(QSize(20, 20));
    button->setToolTip(text);
    button->setAccessibleName(text);
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedSize(44, 44);
    // The shape holds the size too: the theme's button padding would shrink it.
    AppTheme::setShape(button, AppTheme::Shape::lineAction);
    return button;
}

// A line of the order. Its name stands beside the buttons while it fits there in one line; a longer
// one takes the card's whole width above them (two lines at most, cut only past the second), so the
// buttons never take a name's end away. The room beside the buttons is that of the figures' column,
// which holds the total and the kitchen status either way; a name that stays there leaves a gap
// before the quantity control, so the two never read as one. The kitchen status stands beside the
// total while it fits there whole, else on its own line under it.
class RestaurantLineCard : public QFrame {
public:
    RestaurantLineCard(QWidget* parent) : QFrame(parent) {}

    void placeName(ElidedLabel* name, QVBoxLayout* card, QVBoxLayout* beside) {
        _name = name;
        _card = card;
        _beside = beside;
    }
    // `status` starts beside `total` in `figures`, the row under the name in `beside`.
    void placeStatus(ElidedLabel* status, QWidget* total, QHBoxLayout* figures) {
        _status = status;
        _total = total;
        _figures = figures;
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QFrame::resizeEvent(event);
        if (!_beside) return;
        const int room = _beside->geometry().width();
        if (room <= 0) return;
        if (_name) placeNameIn(room);
        if (_status) placeStatusIn(room);
    }

private:
    void placeNameIn(int room) {
        const bool above = _name->fontMetrics().horizontalAdvance(_name->text()) + nameGap > room;
        if (above == _above) return;
        _above = above;
        if (above) {
            _beside->removeWidget(_name);
            _card->insertWidget(0, _name);
        } else {
            _card->removeWidget(_name);
            _beside->insertWidget(1, _name);
        }
    }
    void placeStatusIn(int room) {
        const int besideTotal = room - _total->sizeHint().width() - _figures->spacing();
        // The drawn width is fractional: a text a fraction wider than its room is cut.
        const int needed =
            static_cast<int>(std::ceil(QFontMetricsF(_status->font()).horizontalAdvance(_status->text()))) +
            _status->contentsMargins().left() + _status->contentsMargins().right();
        const bool below = needed > besideTotal;
        if (below == _statusBelow) return;
        _statusBelow = below;
        if (below) {
            _figures->removeWidget(_status);
            _beside->insertWidget(_beside->indexOf(_figures) + 1, _status);
        } else {
            _beside->removeWidget(_status);
            _figures->insertWidget(_figures->indexOf(_total) + 1, _status, 1);
        }
    }

    static constexpr int nameGap = 8;
    ElidedLabel* _name = nullptr;
    QVBoxLayout* _card = nullptr;
    QVBoxLayout* _beside = nullptr;
    bool _above = false;
    ElidedLabel* _status = nullptr;
    QWidget* _total = nullptr;
    QHBoxLayout* _figures = nullptr;
    bool _statusBelow = false;
};

} // namespace

RestaurantCartParts RestaurantCartParts::of(const Cart& cart) {
    RestaurantCartParts parts;
    const bool anythingSent = cart.hasKitchenDispatch();
    for (std::size_t i = 0; i < cart.items.size(); ++i) {
        const CartItem& line = cart.items[i];
        const auto found = cart.kitchenDispatchedQuantities.find(line.lineKey());
        const std::int64_t sent = found == cart.kitchenDispatchedQuantities.end() ? 0 : found->second;
        const std::int64_t now = line.quantity;
        if (sent > 0) {
            const std::int64_t change = now >= sent ? 0 : now - sent;
            parts.sent.push_back({i, std::min(now, sent), change, change != 0, true});
        }
        if (now - sent >= 1)
            parts.added.push_back({i, now - sent, now - sent, sent > 0 || anythingSent, false});
    }
    return parts;
}

RestaurantCartPanel::RestaurantCartPanel(Services services, bool canSell, std::function<void()> onCheckout,
                                         std::function<void()> onPrintAndHold, std::function<void()> onClear,
                                         QWidget* parent)
    : QFrame(parent), _s(std::move(services)), _canSell(canSell), _onCheckout(std::move(onCheckout)),
      _onPrintAndHold(std::move(onPrintAndHold)), _onClear(std::move(onClear)) {
    setObjectName(QStringLiteral("RestaurantCartPanel"));
    AppTheme::setSurface(this, AppTheme::Surface::subtlePanel);
    const RestaurantTexts texts(parent);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QFrame(this);
    header->setObjectName(QStringLiteral("RestaurantCartHeader"));
    header->setFixedHeight(46);
    AppTheme::setSurface(header, AppTheme::Surface::panelHead);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 0, 8, 0);
    _header = new QLabel(header);
    AppTheme::setTextRole(_header, AppTheme::TextRole::titleSmall);
    AppTheme::setSurface(_header, AppTheme::Surface::transparent);
    headerRow->addWidget(_header, 1);
    auto* clear = new QToolButton(header);
    clear->setObjectName(QStringLiteral("ClearOrderButton"));
    clear->setIcon(AppIcons::glyph(AppGlyph::clearAll, AppTheme::color(AppTheme::Tone::error)));
    clear->setIconSize(QSize(22, 22));
    clear->setFixedSize(44, 44);
    clear->setFocusPolicy(Qt::NoFocus);
    clear->setToolTip(texts.common().t(QStringLiteral("clearCartTitle")));
    AppTheme::setShape(clear, AppTheme::Shape::flatButton);
    connect(clear, &QToolButton::clicked, this, [this] {
        if (_onClear) _onClear();
    });
    _clear = clear;
    headerRow->addWidget(clear);
    column->addWidget(header);

    // Compact around the lines, so the order keeps the room: six lines at 1280 x 720, four at 1024 x 600.
    QScrollArea* scroll = PageParts::scrollingColumn(this, &_lines, QMargins(8, 6, 8, 6), 4);
    scroll->setObjectName(QStringLiteral("RestaurantCartLines"));
    _linesHost = scroll->widget();
    column->addWidget(scroll, 1);

    _footer = new QFrame(this);
    _footer->setObjectName(QStringLiteral("RestaurantCartFooter"));
    AppTheme::setSurface(_footer, AppTheme::Surface::panelFoot);
    _footerLayout = new QVBoxLayout(_footer);
    _footerLayout->setContentsMargins(12, 6, 12, 8);
    _footerLayout->setSpacing(4);
    column->addWidget(_footer);

    connect(_s.cart.get(), &StateNotifierBase::changed, this, [this] {
        rebuild();
        runDetached(QStringLiteral("restaurant_cart.kitchen_paper"), [this] { return readKitchenPaper(); });
    });
    if (_s.printRun) {
        // A ticket of this order printed or failed: the lines say what the kitchen has now.
        const auto ticketMoved = [this](const LocalPrintJob& job) {
            if (job.type != QLatin1String("kitchen_ticket") ||
                job.invoiceReference != _s.cart->state().sessionId)
                return;
            runDetached(QStringLiteral("restaurant_cart.kitchen_paper"),
                        [this] { return readKitchenPaper(); });
        };
        connect(_s.printRun->events(), &PrintRunEvents::jobPrinted, this, ticketMoved);
        connect(_s.printRun->events(), &PrintRunEvents::attemptFailed, this, ticketMoved);
    }
    rebuild();
    runDetached(QStringLiteral("restaurant_cart.kitchen_paper"), [this] { return readKitchenPaper(); });
}

QCoro::Task<> RestaurantCartPanel::readKitchenPaper() {
    if (!_s.printRun) co_return;
    if (_readingKitchen) {
        _readKitchenAgain = true;
        co_return;
    }
    _readingKitchen = true;
    const PageGuard guard(this);
    std::shared_ptr<PrintRun> run = _s.printRun;
    QSet<QString> awaiting;
    do {
        _readKitchenAgain = false;
        awaiting.clear();
        const Cart& cart = _s.cart->state();
        const std::optional<QString> order = cart.sessionId;
        if (!order || !cart.hasKitchenDispatch()) continue;
        try {
            auto reading = run->unprintedJobsOf(*order);
            const std::vector<LocalPrintJob> unprinted = co_await std::move(reading);
            if (!guard) co_return;
            for (const LocalPrintJob& job : unprinted) {
                if (job.type != QLatin1String("kitchen_ticket")) continue;
                const Json& items =
                    ReceiptValues::member(ReceiptValues::member(job.payload, "ticket"), "items");
                if (!items.is_array()) continue;
                for (const Json& item : items) {
                    const CartItem line = CartItem::fromJson(item);
                    if (line.quantity > 0) awaiting.insert(line.lineKey());
                }
            }
        } catch (const std::exception&) {
            if (!guard) co_return;
            awaiting = _awaitingKitchen; // unread: the lines keep what they said
        }
    } while (_readKitchenAgain);
    _readingKitchen = false;
    if (awaiting == _awaitingKitchen) co_return;
    _awaitingKitchen = awaiting;
    rebuild();
}

void RestaurantCartPanel::setCanSell(bool canSell) {
    if (_canSell == canSell) return;
    _canSell = canSell;
    rebuild();
}

QString RestaurantCartPanel::localizedItemName(const CartItem& line, bool arabic) {
    return line.shownName(arabic);
}

QString RestaurantCartPanel::headerText() const {
    return _header->text();
}

bool RestaurantCartPanel::lineHasOptions(const CartItem& line) const {
    const std::optional<PosBootstrap> context = _s.context ? _s.context->current() : std::nullopt;
    if (!context) return !line.modifiers.empty();
    for (const PosProduct& product : context->products)
        if (product.id() == line.productId) return product.hasModifiers();
    return false;
}

void RestaurantCartPanel::rebuild() {
    const RestaurantTexts texts(this);
    const Cart& cart = _s.cart->state();
    const bool hasLines = !cart.items.empty();
    const bool changesWait = !cart.kitchenChanges().empty();
    _header->setText(texts.currentOrder(static_cast<int>(cart.items.size())));
    _clear->setEnabled(hasLines || changesWait);

    retireCartList(_lines);
    if (!hasLines) {
        auto* empty = new QWidget(_linesHost);
        empty->setObjectName(QStringLiteral("RestaurantEmptyOrder"));
        auto* emptyColumn = new QVBoxLayout(empty);
        emptyColumn->setSpacing(6);
        emptyColumn->addStretch(1);
        auto* icon = new QLabel(empty);
        icon->setPixmap(
            AppIcons::glyph(AppGlyph::document, AppTheme::color(AppTheme::Tone::faint)).pixmap(48, 48));
        icon->setAlignment(Qt::AlignCenter);
        emptyColumn->addWidget(icon);
        const bool removed = changesWait;
        auto* first = new QLabel(removed ? texts.itemsRemoved() : texts.startOrder(), empty);
        first->setObjectName(QStringLiteral("EmptyTitle"));
        first->setAlignment(Qt::AlignCenter);
        AppTheme::setTextRole(first, AppTheme::TextRole::titleSmall);
        auto* second = new QLabel(removed ? texts.sendRemovals() : texts.selectItem(), empty);
        second->setObjectName(QStringLiteral("EmptyText"));
        second->setAlignment(Qt::AlignCenter);
        second->setWordWrap(true);
        AppTheme::setTone(second, AppTheme::Tone::muted);
        emptyColumn->addWidget(first);
        emptyColumn->addWidget(second);
        emptyColumn->addStretch(1);
        _lines->addWidget(empty, 1);
    } else {
        const RestaurantCartParts parts = RestaurantCartParts::of(cart);
        for (const RestaurantCartPart& part : parts.sent)
            _lines->addWidget(lineCard(cart.items[part.line], part, _linesHost));
        if (parts.divider()) {
            auto* divider = new QWidget(_linesHost);
            divider->setObjectName(QStringLiteral("restaurant-new-items-divider"));
            auto* row = new QHBoxLayout(divider);
            row->setContentsMargins(0, 0, 0, 0);
            auto rule = [divider] {
                auto* line = new QFrame(divider);
                line->setFixedHeight(2);
                AppTheme::setSurface(line, AppTheme::Surface::sentRule);
                return line;
            };
            auto* label = new QLabel(texts.newItems(), divider);
            AppTheme::setShape(label, AppTheme::Shape::sentBadge);
            AppTheme::setTextRole(label, AppTheme::TextRole::overline, AppTheme::Weight::heavy);
            row->addWidget(rule(), 1);
            row->addWidget(label);
            row->addWidget(rule(), 1);
            _lines->addWidget(divider);
        }
        for (const RestaurantCartPart& part : parts.added)
            _lines->addWidget(lineCard(cart.items[part.line], part, _linesHost));
        _lines->addStretch(1);
    }

    // Footer.
    while (QLayoutItem* item = _footerLayout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->setProperty("retired", true);
            widget->hide();
            widget->deleteLater();
        } else if (QLayout* inner = item->layout()) {
            while (QLayoutItem* child = inner->takeAt(0)) {
                if (QWidget* w = child->widget()) {
                    w->setProperty("retired", true);
                    w->hide();
                    w->deleteLater();
                }
                delete child;
            }
        }
        delete item;
    }
    _checkout = nullptr;
    _discount = nullptr;
    _hold = nullptr;
    _footer->setVisible(hasLines || changesWait);
    if (!hasLines && !changesWait) return;
    // The figures under the total two to a row, so the lines keep the room.
    auto* figures = new QGridLayout;
    figures->setContentsMargins(0, 0, 0, 0);
    figures->setHorizontalSpacing(16);
    figures->setVerticalSpacing(2);
    int figure = 0;
    struct TotalLook {
        AppTheme::TextRole role;
        AppTheme::Weight weight;
        AppTheme::Tone tone;
    };
    auto addRow = [this](const QString& label, const QString& value, const TotalLook& look) {
        auto* row = new QWidget(_footer);
        row->setObjectName(QStringLiteral("TotalRow"));
        row->setProperty("label", label);
        row->setProperty("value", value);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* name = new QLabel(label, row);
        auto* amount = new QLabel(leftToRightIsland(value), row);
        for (QLabel* text : {name, amount}) {
            AppTheme::setTextRole(text, look.role, look.weight);
            AppTheme::setTone(text, look.tone);
        }
        layout->addWidget(name, 1);
        layout->addWidget(amount);
        return row;
    };
    auto addFigure = [&](const QString& label, const QString& value, const TotalLook& look) {
        figures->addWidget(addRow(label, value, look), figure / 2, figure % 2);
        ++figure;
    };
    const TotalLook plain{AppTheme::TextRole::bodySmall, AppTheme::Weight::regular, AppTheme::Tone::strong};
    if (hasLines) {
        addFigure(texts.common().subtotal(), FilsMoney::formatKwd(cart.subtotalFils()), plain);
        if (cart.discountFils > 0)
            addFigure(
                texts.common().discount(), QStringLiteral("-") + FilsMoney::formatKwd(cart.discountFils),
                TotalLook{AppTheme::TextRole::bodySmall, AppTheme::Weight::bold, AppTheme::Tone::success});
        addFigure(texts.common().tax(), FilsMoney::formatKwd(cart.taxFils), plain);
        if (cart.deliveryFeeFils > 0)
            addFigure(texts.deliveryFee(), FilsMoney::formatKwd(cart.deliveryFeeFils), plain);
        _footerLayout->addLayout(figures);
    } else {
        delete figures;
    }
    _footerLayout->addWidget(addRow(
        texts.common().total(), FilsMoney::formatKwd(cart.totalFils()),
        TotalLook{AppTheme::TextRole::titleMedium, AppTheme::Weight::black, AppTheme::Tone::onSurface}));

    // Complete order: the title, the hint under it, the total and a forward arrow.
    auto* checkout = new QPushButton(_footer);
    checkout->setObjectName(QStringLiteral("CompleteOrderButton"));
    checkout->setFixedHeight(54);
    checkout->setFocusPolicy(Qt::NoFocus);
    checkout->setCursor(Qt::PointingHandCursor);
    const bool canCheckout = _canSell && hasLines;
    checkout->setEnabled(canCheckout);
    setDisabledReason(checkout, !hasLines   ? texts.common().cartEmpty()
                                : !_canSell ? texts.common().shiftRequired()
                                            : QString());
    AppTheme::setShape(checkout, AppTheme::Shape::goButton);
    auto* inside = new QHBoxLayout(checkout);
    inside->setContentsMargins(16, 4, 12, 4);
    auto* words = new QVBoxLayout;
    words->setSpacing(0);
    auto* title = new QLabel(texts.completeOrder(), checkout);
    AppTheme::setTextRole(title, AppTheme::TextRole::titleSmall);
    AppTheme::setTone(title, AppTheme::Tone::onPrimary);
    AppTheme::setSurface(title, AppTheme::Surface::transparent);
    auto* hint = new QLabel(texts.choosePayment(), checkout);
    AppTheme::setTone(hint, AppTheme::Tone::onPrimaryFaint);
    AppTheme::setSurface(hint, AppTheme::Surface::transparent);
    AppTheme::setTextRole(hint, AppTheme::TextRole::caption);
    words->addWidget(title);
    words->addWidget(hint);
    auto* total = new QLabel(leftToRightIsland(FilsMoney::formatKwd(cart.totalFils())), checkout);
    AppTheme::setTextRole(total, AppTheme::TextRole::titleMedium, AppTheme::Weight::black);
    AppTheme::setTone(total, AppTheme::Tone::onPrimary);
    AppTheme::setSurface(total, AppTheme::Surface::transparent);
    auto* arrow = new QLabel(checkout);
    arrow->setPixmap(
        AppIcons::glyph(isRightToLeft() ? AppGlyph::chevronLeft : AppGlyph::chevronRight, Qt::white)
            .pixmap(22, 22));
    for (QWidget* child : {static_cast<QWidget*>(title), static_cast<QWidget*>(hint),
                           static_cast<QWidget*>(total), static_cast<QWidget*>(arrow)})
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    inside->addLayout(words, 1);
    inside->addWidget(total);
    inside->addWidget(arrow);
    connect(checkout, &QPushButton::clicked, this, [this] {
        if (_onCheckout) _onCheckout();
    });
    _checkout = checkout;
    _footerLayout->addSpacing(2);
    _footerLayout->addWidget(checkout);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    auto* discount = new AppButton(
        texts.common().discount(), hasLines ? std::function<void()>([this] { editDiscount(); }) : nullptr,
        AppButtonVariant::soft, AppButtonSize::small, AppGlyph::percent, true, _footer);
    discount->setObjectName(QStringLiteral("RestaurantDiscountButton"));
    const bool mayDiscount = !_s.mayDiscount || _s.mayDiscount();
    if (!mayDiscount) {
        discount->setAction(nullptr);
        discount->setToolTip(texts.discountNeedsPermission());
        discount->setDisabledReason(texts.discountNeedsPermission());
    } else if (!hasLines) {
        discount->setDisabledReason(texts.common().cartEmpty());
    }
    _discount = discount;
    auto* hold = new AppButton(
        texts.printAndHold(),
        [this] {
            if (_onPrintAndHold) _onPrintAndHold();
        },
        AppButtonVariant::warning, AppButtonSize::small, AppGlyph::clock, true, _footer);
    hold->setObjectName(QStringLiteral("PrintAndHoldButton"));
    _hold = hold;
    buttons->addWidget(discount, 1);
    buttons->addWidget(hold, 1);
    _footerLayout->addLayout(buttons);
}

QFrame* RestaurantCartPanel::lineCard(const CartItem& line, const RestaurantCartPart& part, QWidget* parent) {
    const RestaurantTexts texts(this);
    const bool arabic = texts.arabic();
    auto* card = new RestaurantLineCard(parent);
    card->setObjectName(QStringLiteral("RestaurantCartLine"));
    card->setProperty("sent", part.sent);
    card->setProperty("quantity", static_cast<qlonglong>(part.quantity));
    AppTheme::setSurface(card, part.sent ? AppTheme::Surface::sentCartLine : AppTheme::Surface::cartLine);
    // One row of touch height, so six lines stay in sight on a 720-high screen and four on a 600-high
    // one: the name over the part's total and what the kitchen has of it, then minus / quantity /
    // plus, notes, options and delete (a name too long for its room there stands above the row).
    // Modifiers and the note follow in one short line each.
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(10, 1, 2, 1);
    column->setSpacing(0);

    const QString key = line.lineKey();
    const std::int64_t lineQuantity = line.quantity;
    std::weak_ptr<CartController> controller = _s.cart;
    const Fils unit = line.effectiveUnitPriceFils();

    auto* row = new QHBoxLayout;
    row->setSpacing(2);
    auto* words = new QVBoxLayout;
    words->setSpacing(0);
    words->addStretch(1);
    auto* name = new ElidedLabel(localizedItemName(line, arabic), card);
    name->setObjectName(QStringLiteral("LineName"));
    name->setMaximumLines(2);
    card->placeName(name, column, words);
    AppTheme::setTextRole(name, AppTheme::TextRole::bodySmall, AppTheme::Weight::heavy);
    words->addWidget(name);
    auto* figures = new QHBoxLayout;
    figures->setSpacing(4);
    auto* total = new QLabel(
        leftToRightIsland(FilsMoney::formatKwd(FilsArithmetic::multiply(unit, part.quantity))), card);
    total->setObjectName(QStringLiteral("LineTotal"));
    AppTheme::setTextRole(total, AppTheme::TextRole::caption, AppTheme::Weight::heavy);
    AppTheme::setTone(total, AppTheme::Tone::primary);
    figures->addWidget(total);
    // What the kitchen has of this part, and the unit price when the part is more than one.
    QString status;
    QString statusName;
    if (part.showsChangeLabel) {
        status = texts.lineChange(part.change);
        statusName = QStringLiteral("LineChange");
    } else if (part.sent && _awaitingKitchen.contains(key)) {
        status = texts.waitingForKitchenPrinter();
        statusName = QStringLiteral("LineAwaitingKitchen");
    } else if (part.sent) {
        status = texts.alreadyPrinted();
        statusName = QStringLiteral("LinePrinted");
    }
    if (!status.isEmpty()) {
        auto* label = new ElidedLabel(status, card);
        label->setObjectName(statusName);
        // Under a narrow total (a line with options) the longer word of a ticket that waits takes
        // a second line rather than being cut.
        label->setMaximumLines(2);
        AppTheme::setTextRole(label, AppTheme::TextRole::overline, AppTheme::Weight::bold);
        AppTheme::setTone(label, part.showsChangeLabel                        ? AppTheme::Tone::changed
                                 : statusName == QLatin1String("LinePrinted") ? AppTheme::Tone::muted
                                                                              : AppTheme::Tone::warning);
        figures->addWidget(label, 1);
        card->placeStatus(label, total, figures);
    }
    if (part.quantity >= 2) {
        auto* price = new ElidedLabel(leftToRightIsland(QString::number(part.quantity) +
                                                        QStringLiteral(" × ") + FilsMoney::formatKwd(unit)),
                                      card);
        price->setObjectName(QStringLiteral("LinePrice"));
        AppTheme::setTextRole(price, AppTheme::TextRole::overline);
        AppTheme::setTone(price, AppTheme::Tone::secondary);
        figures->addWidget(price, 1);
    }
    figures->addStretch(status.isEmpty() && part.quantity < 2 ? 1 : 0);
    words->addLayout(figures);
    words->addStretch(1);
    row->addLayout(words, 1);

    auto* quantityBox = new QFrame(card);
    quantityBox->setObjectName(QStringLiteral("LineQuantityBox"));
    AppTheme::setSurface(quantityBox, AppTheme::Surface::stepper);
    auto* quantityRow = new QHBoxLayout(quantityBox);
    quantityRow->setContentsMargins(0, 0, 0, 0);
    quantityRow->setSpacing(0);
    QToolButton* minus = roundButton(AppGlyph::minus, AppTheme::color(AppTheme::Tone::primary), quantityBox);
    minus->setObjectName(QStringLiteral("LineDecrease"));
    auto* shown = new QLabel(QString::number(part.quantity), quantityBox);
    shown->setObjectName(QStringLiteral("LineQuantity"));
    shown->setMinimumWidth(22);
    shown->setAlignment(Qt::AlignCenter);
    AppTheme::setWeight(shown, AppTheme::Weight::heavy);
    AppTheme::setSurface(shown, AppTheme::Surface::transparent);
    QToolButton* plus = roundButton(AppGlyph::plus, AppTheme::color(AppTheme::Tone::primary), quantityBox);
    plus->setObjectName(QStringLiteral("LineIncrease"));
    // Both act on the whole line: + on a sent part raises the new part.
    connect(minus, &QToolButton::clicked, this, [controller, key, lineQuantity] {
        if (auto cart = controller.lock()) cart->updateQuantity(key, lineQuantity - 1);
    });
    connect(plus, &QToolButton::clicked, this, [controller, key, lineQuantity] {
        if (auto cart = controller.lock()) cart->updateQuantity(key, lineQuantity + 1);
    });
    quantityRow->addWidget(minus);
    quantityRow->addWidget(shown);
    quantityRow->addWidget(plus);
    row->addWidget(quantityBox);
    row->addSpacing(2);
    const CartItem copy = line;
    QPushButton* notes = outlinedButton(texts.common().notes(), AppGlyph::edit, card);
    notes->setObjectName(QStringLiteral("LineNotes"));
    connect(notes, &QPushButton::clicked, this, [this, copy] { editNote(copy); });
    row->addWidget(notes);
    if (lineHasOptions(line)) {
        const bool loading = _loadingOptions == key;
        QPushButton* options = outlinedButton(texts.options(), AppGlyph::tune, card);
        options->setObjectName(QStringLiteral("LineOptions"));
        options->setEnabled(!loading);
        if (loading) {
            options->setIcon(QIcon());
            auto* spinner = new AppSpinner(22, AppTheme::color(AppTheme::Tone::primary), options);
            spinner->setGeometry(11, 11, 22, 22);
        }
        connect(options, &QPushButton::clicked, this, [this, copy] { editModifiers(copy); });
        row->addWidget(options);
    }
    QToolButton* remove = roundButton(AppGlyph::close, AppTheme::color(AppTheme::Tone::error), card);
    remove->setObjectName(QStringLiteral("LineRemove"));
    remove->setToolTip(WidgetLanguage::texts(this).t(QStringLiteral("delete")));
    connect(remove, &QToolButton::clicked, this, [controller, key] {
        if (auto cart = controller.lock()) cart->removeProduct(key);
    });
    row->addWidget(remove);
    column->addLayout(row);

    if (!line.modifiers.empty()) {
        auto* chips = new QHBoxLayout;
        chips->setContentsMargins(0, 0, 8, 3);
        chips->setSpacing(4);
        for (const Json& modifier : line.modifiers) {
            auto* chip = new QLabel(chosenModifierText(modifier, arabic), card);
            chip->setObjectName(QStringLiteral("ModifierChip"));
            AppTheme::setShape(chip, AppTheme::Shape::optionChip);
            AppTheme::setTextRole(chip, AppTheme::TextRole::overline);
            chips->addWidget(chip);
        }
        chips->addStretch(1);
        column->addLayout(chips);
    }
    const QString note = line.note.value_or(QString()).trimmed();
    if (!note.isEmpty()) {
        auto* noteBox = new QLabel(note, card);
        noteBox->setObjectName(QStringLiteral("LineNote"));
        noteBox->setWordWrap(true);
        // A note in the other script keeps the start edge of the order it belongs to.
        noteBox->setAlignment(startEdge(card->layoutDirection()) | Qt::AlignVCenter);
        noteBox->setMaximumHeight(noteBox->fontMetrics().lineSpacing() * 2 + 6);
        AppTheme::setShape(noteBox, AppTheme::Shape::noteChip);
        AppTheme::setTextRole(noteBox, AppTheme::TextRole::caption);
        column->addWidget(noteBox);
        column->addSpacing(3);
    }
    return card;
}

QList<QFrame*> RestaurantCartPanel::lineCards() const {
    QList<QFrame*> cards;
    for (int i = 0; i < _lines->count(); ++i) {
        auto* card = qobject_cast<QFrame*>(_lines->itemAt(i)->widget());
        if (card && card->objectName() == QLatin1String("RestaurantCartLine")) cards << card;
    }
    return cards;
}

QWidget* RestaurantCartPanel::newItemsDivider() const {
    for (int i = 0; i < _lines->count(); ++i) {
        QWidget* widget = _lines->itemAt(i)->widget();
        if (widget && widget->objectName() == QLatin1String("restaurant-new-items-divider")) return widget;
    }
    return nullptr;
}

QStringList RestaurantCartPanel::emptyText() const {
    for (int i = 0; i < _lines->count(); ++i) {
        QWidget* widget = _lines->itemAt(i)->widget();
        if (widget && widget->objectName() == QLatin1String("RestaurantEmptyOrder"))
            return {widget->findChild<QLabel*>(QStringLiteral("EmptyTitle"))->text(),
                    widget->findChild<QLabel*>(QStringLiteral("EmptyText"))->text()};
    }
    return {};
}

QList<QPair<QString, QString>> RestaurantCartPanel::totalRows() const {
    QList<QPair<QString, QString>> rows;
    for (const QWidget* widget :
         _footer->findChildren<QWidget*>(QStringLiteral("TotalRow"), Qt::FindDirectChildrenOnly))
        if (!widget->property("retired").toBool())
            rows << qMakePair(widget->property("label").toString(), widget->property("value").toString());
    return rows;
}

void RestaurantCartPanel::editModifiers(const CartItem& line) {
    if (_loadingOptions || !_s.modifiers) return;
    auto run = [](RestaurantCartPanel* panel, CartItem line) -> QCoro::Task<> {
        const PageGuard guard(panel);
        const QString key = line.lineKey();
        panel->_loadingOptions = key;
        panel->rebuild();
        std::shared_ptr<ProductModifierRepository> modifiers = panel->_s.modifiers;
        std::shared_ptr<CartController> cart = panel->_s.cart;
        std::shared_ptr<PosBootstrapController> context = panel->_s.context;
        auto finish = [panel, guard] {
            if (!guard) return;
            panel->_loadingOptions.reset();
            panel->rebuild();
        };
        try {
            std::vector<ProductModifierGroup> groups;
            try {
                groups = co_await modifiers->groupsForProduct(line.productId);
            } catch (const std::exception&) {
                groups.clear();
            }
            if (!guard) co_return;
            const bool arabic = RestaurantTexts(panel).arabic();
            if (groups.empty()) {
                AppToast::show(panel, RestaurantTexts(panel).noModifiers(), ToastKind::failure);
                finish();
                co_return;
            }
            const std::optional<std::vector<Json>> chosen = co_await showModifierSelectionDialog(
                panel, std::move(groups), localizedItemName(line, arabic), line.modifiers);
            if (!guard || !chosen) {
                finish();
                co_return;
            }
            const std::optional<PosBootstrap> bootstrap = context ? context->current() : std::nullopt;
            std::optional<PosProduct> product;
            if (bootstrap)
                for (const PosProduct& candidate : bootstrap->products)
                    if (candidate.id() == line.productId) product = candidate;
            if (product) {
                cart->removeProduct(key);
                AddProductOptions options;
                options.quantity = line.quantity;
                options.note = line.note;
                cart->addProduct(*product, *chosen, options);
            }
        } catch (...) {
            finish();
            throw;
        }
        finish();
    };
    const CartItem copy = line;
    runDetached(QStringLiteral("restaurantCart.options"), [run, this, copy] { return run(this, copy); });
}

void RestaurantCartPanel::editNote(const CartItem& line) {
    if (_editing) return;
    auto run = [](RestaurantCartPanel* panel, CartItem line) -> QCoro::Task<> {
        const PageGuard guard(panel);
        const RestaurantTexts texts(panel);
        panel->_editing = true;
        auto* dialog = new AppDialog(localizedItemName(line, texts.arabic()), panel);
        dialog->setObjectName(QStringLiteral("EditNoteDialog"));
        auto* caption = new QLabel(texts.common().notes(), dialog);
        AppTheme::setWeight(caption, AppTheme::Weight::bold);
        AppTheme::setTone(caption, AppTheme::Tone::strong);
        dialog->contentLayout()->addWidget(caption);
        auto* row = new QHBoxLayout;
        // A field of three lines (two to four), where Enter starts a new line as on a phone's
        // multi-line keyboard; Save takes the note.
        auto* field = new QPlainTextEdit(line.note.value_or(QString()), dialog);
        field->setObjectName(QStringLiteral("NoteField"));
        field->setTabChangesFocus(true);
        field->setInputMethodHints(Qt::ImhMultiLine);
        // The note starts at the start edge of the screen's language whatever its first letter, as on
        // the order's line: the document would otherwise lay each line out left to right.
        QTextOption direction = field->document()->defaultTextOption();
        direction.setTextDirection(dialog->layoutDirection());
        // (the plain-text layout takes "leading" as the left, so the edge is named outright)
        direction.setAlignment(startEdge(dialog->layoutDirection()));
        field->document()->setDefaultTextOption(direction);
        field->setMinimumWidth(360);
        const int frame =
            2 * field->frameWidth() + 2 * static_cast<int>(field->document()->documentMargin()) + 4;
        field->setFixedHeight(field->fontMetrics().lineSpacing() * 3 + frame);
        row->addWidget(field, 1);
        auto* keys = new QToolButton(dialog);
        keys->setObjectName(QStringLiteral("NoteKeyboard"));
        keys->setFixedSize(46, 46);
        keys->setFocusPolicy(Qt::NoFocus);
        keys->setIcon(AppIcons::glyph(AppGlyph::handheld, AppTheme::color(AppTheme::Tone::primary)));
        AppTheme::setShape(keys, AppTheme::Shape::flatButton);
        const QString title = texts.common().notes();
        QObject::connect(keys, &QToolButton::clicked, dialog, [dialog, field, title] {
            QPointer<AppDialog> guard(dialog);
            runDetached(QStringLiteral("restaurantCart.noteKeyboard"),
                        [guard, field, title]() -> QCoro::Task<> {
                            if (guard) co_await showVirtualTextKeyboard(guard, field, title);
                        });
        });
        row->addWidget(keys, 0, Qt::AlignTop);
        dialog->contentLayout()->addLayout(row);
        QPushButton* cancel = dialog->addAction(texts.common().cancel(), QStringLiteral("text"));
        cancel->setObjectName(QStringLiteral("NoteCancel"));
        QPushButton* save = dialog->addAction(texts.common().save());
        save->setObjectName(QStringLiteral("NoteSave"));
        QObject::connect(cancel, &QPushButton::clicked, dialog,
                         [dialog] { dialog->done(AppDialog::Rejected); });
        QObject::connect(save, &QPushButton::clicked, dialog,
                         [dialog] { dialog->done(AppDialog::Accepted); });
        QString typed;
        QObject::connect(dialog, &OverlayPanel::finished, dialog,
                         [field, &typed] { typed = field->toPlainText().trimmed(); });
        // The panel takes the focus as it opens; the field takes it right after, ready to type.
        QTimer::singleShot(0, field, [field] {
            field->setFocus(Qt::OtherFocusReason);
            field->moveCursor(QTextCursor::End);
        });
        const int code = co_await awaitDialog(dialog);
        if (!guard) co_return;
        panel->_editing = false;
        if (code != AppDialog::Accepted) co_return;
        panel->_s.cart->addNote(line.lineKey(), typed);
    };
    const CartItem copy = line;
    runDetached(QStringLiteral("restaurantCart.note"), [run, this, copy] { return run(this, copy); });
}

void RestaurantCartPanel::editDiscount() {
    if (_editing || _s.cart->state().items.empty()) return;
    if (_s.mayDiscount && !_s.mayDiscount()) return;
    auto run = [](RestaurantCartPanel* panel) -> QCoro::Task<> {
        const PageGuard guard(panel);
        const Cart cart = panel->_s.cart->state();
        std::shared_ptr<CartController> controller = panel->_s.cart;
        panel->_editing = true;
        const std::optional<Fils> chosen =
            co_await showPosDiscountEditor(panel, cart.discountFils, cart.subtotalFils());
        if (!guard) co_return;
        panel->_editing = false;
        if (chosen && (!panel->_s.mayDiscount || panel->_s.mayDiscount()))
            applyChosenDiscount(panel, *controller, *chosen);
    };
    runDetached(QStringLiteral("restaurantCart.discount"), [run, this] { return run(this); });
}

} // namespace tpos
