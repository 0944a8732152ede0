#include "features/pos_restaurant/presentation/restaurant_cart_panel.h"

#include "core/money/fils_money.h"
#include "core/utils/detached_task.h"
#include "core/utils/json_read.h"
#include "features/cart/application/cart_controller.h"
#include "features/modifiers/data/product_modifier_repository.h"
#include "features/modifiers/presentation/modifier_selection_dialog.h"
#include "features/pos/presentation/cart_parts.h"
#include "features/pos/presentation/pos_discount_editor.h"
#include "features/pos_restaurant/presentation/restaurant_cart_line_card.h"
#include "features/pos_restaurant/presentation/restaurant_texts.h"
#include "features/register/application/pos_bootstrap_controller.h"
#include "shared/services/printing/documents/receipt_values.h"
#include "shared/services/printing/runs/print_run.h"
#include "shared/ui/router/page_guard.h"
#include "shared/ui/theme/app_theme.h"
#include "shared/ui/widgets/app_button.h"
#include "shared/ui/widgets/app_dialog.h"
#include "shared/ui/widgets/app_icons.h"
#include "shared/ui/widgets/app_toast.h"
#include "shared/ui/widgets/bidi_text.h"
#include "shared/ui/widgets/page_parts.h"
#include "shared/ui/widgets/virtual_text_keyboard.h"
#include "shared/ui/widgets/widget_language.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTextDocument>
#include <QTextOption>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace tpos {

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
    QSet<QString> inDoubt;
    do {
        _readKitchenAgain = false;
        awaiting.clear();
        inDoubt.clear();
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
                // On its way or to be tried again it waits for the kitchen printer; part of it may
                // be on paper, and nothing prints it again by itself: the kitchen is to be asked.
                QSet<QString>& lines =
                    PrintRun::paperStateOf(job) == PaperState::mayHavePrinted ? inDoubt : awaiting;
                for (const Json& item : items) {
                    const CartItem line = CartItem::fromJson(item);
                    if (line.quantity > 0) lines.insert(line.lineKey());
                }
            }
        } catch (const std::exception&) {
            if (!guard) co_return;
            awaiting = _awaitingKitchen; // unread: the lines keep what they said
            inDoubt = _kitchenInDoubt;
        }
    } while (_readKitchenAgain);
    _readingKitchen = false;
    if (awaiting == _awaitingKitchen && inDoubt == _kitchenInDoubt) co_return;
    _awaitingKitchen = awaiting;
    _kitchenInDoubt = inDoubt;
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
    if (hasLines)
        showLines(cart, texts);
    else
        showEmptyOrder(texts, changesWait);
    rebuildFooter(cart, texts, changesWait);
}

// No lines: an order to start, or one whose removals the kitchen has yet to learn.
void RestaurantCartPanel::showEmptyOrder(const RestaurantTexts& texts, bool removed) {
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
}

void RestaurantCartPanel::showLines(const Cart& cart, const RestaurantTexts& texts) {
    const RestaurantCartParts parts = RestaurantCartParts::of(cart);
    for (const RestaurantCartPart& part : parts.sent)
        _lines->addWidget(lineCard(cart.items[part.line], part, texts));
    if (parts.divider()) _lines->addWidget(newItemsDividerFor(texts));
    for (const RestaurantCartPart& part : parts.added)
        _lines->addWidget(lineCard(cart.items[part.line], part, texts));
    _lines->addStretch(1);
}

// "+ NEW" between two rules, where the sent lines end.
QWidget* RestaurantCartPanel::newItemsDividerFor(const RestaurantTexts& texts) {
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
    return divider;
}

void RestaurantCartPanel::rebuildFooter(const Cart& cart, const RestaurantTexts& texts, bool changesWait) {
    const bool hasLines = !cart.items.empty();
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
    addTotals(cart, texts);
    _checkout = completeOrderButton(cart, texts);
    _footerLayout->addSpacing(2);
    _footerLayout->addWidget(_checkout);
    addDiscountAndHold(texts, hasLines);
}

namespace {

struct RestaurantTotalLook {
    AppTheme::TextRole role;
    AppTheme::Weight weight;
    AppTheme::Tone tone;
};

// A label and its amount, read by tests through the row's "label" and "value".
QWidget* restaurantTotalRow(const QString& label, const QString& value, const RestaurantTotalLook& look,
                            QWidget* parent) {
    auto* row = new QWidget(parent);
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
}

} // namespace

// The figures under the total two to a row, so the lines keep the room; then the total.
void RestaurantCartPanel::addTotals(const Cart& cart, const RestaurantTexts& texts) {
    if (!cart.items.empty()) {
        auto* figures = new QGridLayout;
        figures->setContentsMargins(0, 0, 0, 0);
        figures->setHorizontalSpacing(16);
        figures->setVerticalSpacing(2);
        int figure = 0;
        auto addFigure = [&](const QString& label, const QString& value, const RestaurantTotalLook& look) {
            figures->addWidget(restaurantTotalRow(label, value, look, _footer), figure / 2, figure % 2);
            ++figure;
        };
        const RestaurantTotalLook plain{AppTheme::TextRole::bodySmall, AppTheme::Weight::regular,
                                        AppTheme::Tone::strong};
        addFigure(texts.common().subtotal(), FilsMoney::formatKwd(cart.subtotalFils(), texts.languageCode()),
                  plain);
        if (cart.discountFils > 0)
            addFigure(texts.common().discount(),
                      QStringLiteral("-") + FilsMoney::formatKwd(cart.discountFils, texts.languageCode()),
                      RestaurantTotalLook{AppTheme::TextRole::bodySmall, AppTheme::Weight::bold,
                                          AppTheme::Tone::success});
        addFigure(texts.common().tax(), FilsMoney::formatKwd(cart.taxFils, texts.languageCode()), plain);
        if (cart.deliveryFeeFils > 0)
            addFigure(texts.deliveryFee(), FilsMoney::formatKwd(cart.deliveryFeeFils, texts.languageCode()),
                      plain);
        _footerLayout->addLayout(figures);
    }
    _footerLayout->addWidget(restaurantTotalRow(
        texts.common().total(), FilsMoney::formatKwd(cart.totalFils(), texts.languageCode()),
        RestaurantTotalLook{AppTheme::TextRole::titleMedium, AppTheme::Weight::black,
                            AppTheme::Tone::onSurface},
        _footer));
}

// Complete order: the title, the hint under it, the total and a forward arrow.
QAbstractButton* RestaurantCartPanel::completeOrderButton(const Cart& cart, const RestaurantTexts& texts) {
    const bool hasLines = !cart.items.empty();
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
    auto* total = new QLabel(texts.money(cart.totalFils()), checkout);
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
    return checkout;
}

void RestaurantCartPanel::addDiscountAndHold(const RestaurantTexts& texts, bool hasLines) {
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

QFrame* RestaurantCartPanel::lineCard(const CartItem& line, const RestaurantCartPart& part,
                                      const RestaurantTexts& texts) {
    const QString key = line.lineKey();
    const std::int64_t lineQuantity = line.quantity;
    std::weak_ptr<CartController> controller = _s.cart;
    const CartItem copy = line;
    RestaurantCartLineCard::State state;
    state.awaitingKitchen = _awaitingKitchen.contains(key);
    state.kitchenInDoubt = _kitchenInDoubt.contains(key);
    state.hasOptions = lineHasOptions(line);
    state.loadingOptions = _loadingOptions == key;
    RestaurantCartLineCard::Actions actions;
    actions.decrease = [controller, key, lineQuantity] {
        if (auto cart = controller.lock()) cart->updateQuantity(key, lineQuantity - 1);
    };
    actions.increase = [controller, key, lineQuantity] {
        if (auto cart = controller.lock()) cart->updateQuantity(key, lineQuantity + 1);
    };
    actions.editNote = [this, copy] { editNote(copy); };
    actions.editOptions = [this, copy] { editModifiers(copy); };
    actions.remove = [controller, key] {
        if (auto cart = controller.lock()) cart->removeProduct(key);
    };
    return new RestaurantCartLineCard(line, part, state, actions, texts, _linesHost);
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
