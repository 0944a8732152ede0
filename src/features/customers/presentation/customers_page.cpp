#include "features/customers/presentation/customers_page.h"

#include "core/errors/app_exception.h"
#include "core/utils/detached_task.h"
#include "features/customers/data/pos_customer_repository.h"
#include "features/customers/presentation/customers_texts.h"
#include "shared/ui/router/page_guard.h"
#include "shared/ui/theme/app_theme.h"
#include "shared/ui/widgets/app_button.h"
#include "shared/ui/widgets/app_icons.h"
#include "shared/ui/widgets/app_loading.h"
#include "shared/ui/widgets/app_toast.h"
#include "shared/ui/widgets/bidi_text.h"
#include "shared/ui/widgets/page_parts.h"
#include "shared/ui/widgets/pos_scaffold.h"
#include "shared/ui/widgets/widget_language.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScroller>
#include <QStackedLayout>
#include <QStandardItemModel>
#include <QStyle>
#include <QTextDocument>
#include <QTextOption>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tpos {

namespace {

constexpr int customerRole = Qt::UserRole + 1;
constexpr int headerRowFrom = 620;
constexpr int customerCardGap = 10;

QString customerTitle(const PosCustomer& customer) {
    const QString name = customer.name.trimmed();
    return name.isEmpty() ? customer.phone : name;
}

QStringList customerChips(const PosCustomer& customer) {
    QStringList chips;
    for (const PosCustomerAddress& address : customer.addresses) {
        const QString title = address.title.trimmed();
        chips << (title.isEmpty() ? address.addressLine1
                                  : title + QStringLiteral(": ") + address.addressLine1);
    }
    return chips;
}

} // namespace

CustomersPage::CustomersPage(Services services, QWidget* parent) : QWidget(parent), _s(std::move(services)) {
    setObjectName(QStringLiteral("CustomersPage"));
    const AppLocalizations shared = WidgetLanguage::texts(this);
    const CustomersTexts texts(this);
    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    buildHeader(shared, body);
    column->addWidget(_header);
    _header->installEventFilter(this);
    column->addLayout(buildSearchRow(shared, texts, body));
    column->addWidget(buildListArea(body), 1);

    // In the page frame with the side navigation and its default bar; the header carries the title.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new PosScaffold(body, nullptr, {}, this));
    showList();
    runDetached(QStringLiteral("customers.search"), [this]() -> QCoro::Task<> { co_await search(); });
}

// The title, with sync and add at its end (under it on a narrow page: see placeHeader).
void CustomersPage::buildHeader(const AppLocalizations& shared, QWidget* body) {
    _header = new QWidget(body);
    auto* title =
        PageParts::heading(shared.t(QStringLiteral("customers")), _header, AppTheme::TextRole::headline);
    title->setObjectName(QStringLiteral("CustomersTitle"));
    _syncButton = new AppButton(
        shared.syncNow(),
        [this] {
            runDetached(QStringLiteral("customers.sync"),
                        [this]() -> QCoro::Task<> { co_await syncCustomers(); });
        },
        AppButtonVariant::outline, AppButtonSize::medium, AppGlyph::sync, false, _header);
    _syncButton->setObjectName(QStringLiteral("CustomersSync"));
    auto* add = new AppButton(
        shared.add(),
        [this] {
            runDetached(QStringLiteral("customers.add"),
                        [this]() -> QCoro::Task<> { co_await editCustomer(std::nullopt); });
        },
        AppButtonVariant::primary, AppButtonSize::medium, AppGlyph::people, false, _header);
    add->setObjectName(QStringLiteral("CustomersAdd"));
    _headerLayout = new QBoxLayout(QBoxLayout::LeftToRight, _header);
    _headerLayout->setContentsMargins(0, 0, 0, 0);
    _headerLayout->addWidget(title, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(_syncButton);
    buttons->addWidget(add);
    _headerLayout->addLayout(buttons);
}

// The search, with its clear button while it holds text; each change searches again.
QHBoxLayout* CustomersPage::buildSearchRow(const AppLocalizations& shared, const CustomersTexts& texts,
                                           QWidget* body) {
    auto* searchRow = new QHBoxLayout;
    _search = new QLineEdit(body);
    _search->setObjectName(QStringLiteral("CustomersSearch"));
    _search->setPlaceholderText(texts.search());
    _search->setMinimumHeight(48);
    _search->addAction(AppIcons::glyph(AppGlyph::search, AppTheme::color(AppTheme::Tone::secondary)),
                       QLineEdit::LeadingPosition);
    searchRow->addWidget(_search, 1);
    auto* clear = new QToolButton(body);
    clear->setObjectName(QStringLiteral("CustomersClear"));
    clear->setIcon(AppIcons::glyph(AppGlyph::close, AppTheme::color(AppTheme::Tone::secondary)));
    clear->setToolTip(shared.clear());
    clear->setMinimumSize(44, 44);
    clear->setAutoRaise(true);
    clear->hide();
    _clear = clear;
    searchRow->addWidget(clear);
    connect(clear, &QToolButton::clicked, this, [this] { _search->clear(); });
    connect(_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        _clear->setVisible(!text.isEmpty());
        runDetached(QStringLiteral("customers.search"), [this]() -> QCoro::Task<> { co_await search(); });
    });
    return searchRow;
}

// The list of customers, or the loading state or a message in its place.
QWidget* CustomersPage::buildListArea(QWidget* body) {
    auto* listArea = new QWidget(body);
    _stack = new QStackedLayout(listArea);
    _list = new QListView(listArea);
    _list->setObjectName(QStringLiteral("CustomersList"));
    _list->setFrameShape(QFrame::NoFrame);
    _list->setSpacing(customerCardGap / 2);
    _list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _list->setSelectionMode(QAbstractItemView::NoSelection);
    _list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    AppTheme::setSurface(_list, AppTheme::Surface::transparent);
    _list->setItemDelegate(new CustomerCardDelegate(_list));
    QScroller::grabGesture(_list->viewport(), QScroller::LeftMouseButtonGesture);
    _model = new QStandardItemModel(this);
    _list->setModel(_model);
    connect(_list, &QListView::clicked, this, [this](const QModelIndex& index) {
        const int row = index.row();
        if (row < 0 || row >= static_cast<int>(_shown.size())) return;
        const PosCustomer customer = _shown[static_cast<std::size_t>(row)];
        runDetached(QStringLiteral("customers.edit"),
                    [this, customer]() -> QCoro::Task<> { co_await editCustomer(customer); });
    });
    _status = new QLabel(listArea);
    _status->setObjectName(QStringLiteral("CustomersStatus"));
    _status->setAlignment(Qt::AlignCenter);
    _status->setWordWrap(true);
    _stack->addWidget(new AppLoading({}, listArea));
    _stack->addWidget(_status);
    _stack->addWidget(_list);
    return listArea;
}

bool CustomersPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _header && event->type() == QEvent::Resize) placeHeader();
    return QWidget::eventFilter(watched, event);
}

void CustomersPage::placeHeader() {
    const bool row = _header->width() >= headerRowFrom;
    _headerLayout->setDirection(row ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

QCoro::Task<> CustomersPage::search() {
    const PageGuard guard(this);
    const int generation = ++_generation;
    _state = ListState::loading;
    showList();
    std::shared_ptr<PosCustomerRepository> customers = _s.customers;
    std::vector<PosCustomer> found;
    std::optional<QString> failure;
    try {
        auto searching = customers->search(_search->text());
        found = co_await std::move(searching);
    } catch (const std::exception& error) {
        failure = errorDisplayText(error, WidgetLanguage::of(this));
    }
    if (!guard || generation != _generation) co_return;
    _state = failure ? ListState::failed : ListState::loaded;
    _shown = failure ? std::vector<PosCustomer>() : std::move(found);
    _status->setText(failure.value_or(CustomersTexts(this).noMatch()));
    showList();
}

void CustomersPage::showList() {
    if (_state == ListState::loading) {
        _stack->setCurrentIndex(0);
        return;
    }
    if (_state == ListState::failed || _shown.empty()) {
        _stack->setCurrentIndex(1);
        return;
    }
    _model->clear();
    for (const PosCustomer& customer : _shown) {
        auto* item = new QStandardItem(customerTitle(customer));
        QStringList lines;
        lines << customer.phone.trimmed();
        lines << customerChips(customer);
        item->setData(lines, customerRole);
        _model->appendRow(item);
    }
    _stack->setCurrentIndex(2);
}

QCoro::Task<> CustomersPage::syncCustomers() {
    if (_syncing) co_return;
    const PageGuard guard(this);
    _syncing = true;
    _syncButton->setBusy(true);
    const std::function<QCoro::Task<SyncResult>()> synchronize = _s.synchronize;
    std::optional<SyncResult> result;
    std::optional<QString> failure;
    try {
        auto running = synchronize();
        result = co_await std::move(running);
    } catch (const std::exception& error) {
        failure = errorDisplayText(error, WidgetLanguage::of(this));
    }
    if (!guard) co_return;
    const CustomersTexts texts(this);
    if (result) {
        runDetached(QStringLiteral("customers.search"), [this]() -> QCoro::Task<> { co_await search(); });
        const bool troubled = result->failed > 0 || result->conflicts > 0;
        AppToast::show(this, texts.synced(QString::number(result->pushed), QString::number(result->pulled)),
                       troubled ? ToastKind::warning : ToastKind::success);
    } else {
        AppToast::show(this, texts.syncFailed() + failure.value_or(QString()), ToastKind::failure);
    }
    _syncing = false;
    _syncButton->setBusy(false);
}

QCoro::Task<> CustomersPage::editCustomer(std::optional<PosCustomer> customer) {
    const PageGuard guard(this);
    auto* dialog = new CustomerEditorDialog(std::move(customer), _s.customers, this);
    const int code = co_await awaitDialog(dialog);
    if (!guard || code != AppDialog::Accepted) co_return;
    auto searching = search();
    co_await std::move(searching);
}

void CustomerCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const bool rtl = option.direction == Qt::RightToLeft;
    const QRectF card = QRectF(option.rect).adjusted(1, 1, -1, -1);
    QPainterPath outline;
    outline.addRoundedRect(card, 8, 8);
    painter->fillPath(outline, Qt::white);
    painter->setPen(AppTheme::color(AppTheme::Paint::outline));
    painter->drawPath(outline);

    const QRect inner = option.rect.adjusted(16, 12, -16, -12);
    const QRect avatar =
        QStyle::visualRect(option.direction, inner, QRect(inner.left(), inner.top(), 40, 40));
    painter->setPen(Qt::NoPen);
    painter->setBrush(AppTheme::color(AppTheme::Paint::primaryContainer));
    painter->drawEllipse(avatar);
    AppIcons::glyph(AppGlyph::people, AppTheme::color(AppTheme::Tone::primary))
        .paint(painter, avatar.adjusted(9, 9, -9, -9));
    const QRect edit =
        QStyle::visualRect(option.direction, inner, QRect(inner.right() - 28, inner.top() + 6, 28, 28));
    AppIcons::glyph(AppGlyph::edit, AppTheme::color(AppTheme::Tone::primary))
        .paint(painter, edit.adjusted(4, 4, -4, -4));

    const QRect text =
        QStyle::visualRect(option.direction, inner,
                           QRect(inner.left() + 52, inner.top(), inner.width() - 52 - 36, inner.height()));
    const QFont bold = AppTheme::font(AppTheme::TextRole::titleSmall, AppTheme::Weight::bold, option.font);
    painter->setFont(bold);
    painter->setPen(AppTheme::color(AppTheme::Tone::onSurface));
    const QFontMetrics boldMetrics(bold);
    const Qt::Alignment lead = (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop;
    painter->drawText(
        QRect(text.left(), text.top(), text.width(), boldMetrics.height()), lead,
        boldMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, text.width()));
    const QStringList lines = index.data(customerRole).toStringList();
    const QFont small = AppTheme::font(AppTheme::TextRole::bodySmall, option.font);
    painter->setFont(small);
    const QFontMetrics smallMetrics(small);
    int y = text.top() + boldMetrics.height() + 4;
    if (!lines.isEmpty() && !lines.first().isEmpty()) {
        painter->setPen(AppTheme::color(AppTheme::Tone::secondary));
        painter->drawText(QRect(text.left(), y, text.width(), smallMetrics.height()), lead,
                          leftToRightIsland(lines.first()));
        y += smallMetrics.height() + 6;
    }
    // Address chips, one row, from the leading edge.
    int x = rtl ? text.right() : text.left();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString chip = smallMetrics.elidedText(lines[i], Qt::ElideRight, 260);
        const int w = smallMetrics.horizontalAdvance(chip) + 34;
        QRect box(rtl ? x - w : x, y, w, smallMetrics.height() + 8);
        if ((rtl && box.left() < text.left()) || (!rtl && box.right() > text.right())) break;
        QPainterPath pill;
        pill.addRoundedRect(box, box.height() / 2.0, box.height() / 2.0);
        painter->fillPath(pill, AppTheme::color(AppTheme::Paint::primaryContainer));
        const QRect icon = QStyle::visualRect(
            option.direction, box, QRect(box.left() + 8, box.top() + (box.height() - 14) / 2, 14, 14));
        AppIcons::glyph(AppGlyph::location, AppTheme::color(AppTheme::Tone::primary)).paint(painter, icon);
        painter->setPen(AppTheme::color(AppTheme::Tone::onSurface));
        painter->drawText(QStyle::visualRect(option.direction, box, box.adjusted(26, 0, -8, 0)),
                          Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft), chip);
        x = rtl ? box.left() - 6 : box.right() + 6;
    }
    painter->restore();
}

QSize CustomerCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The lines paint() draws: the name, the phone and a row of chips when there are addresses.
    const QStringList lines = index.data(customerRole).toStringList();
    const QFontMetrics bold(
        AppTheme::font(AppTheme::TextRole::titleSmall, AppTheme::Weight::bold, option.font));
    const QFontMetrics small(AppTheme::font(AppTheme::TextRole::bodySmall, option.font));
    int text = bold.height() + 4 + small.height();
    if (lines.size() > 1) text += 6 + small.height() + 8;
    const int height = 12 + std::max(40, text) + 12;
    return {option.rect.width() > 0 ? option.rect.width() : 400, height};
}

CustomerEditorDialog::CustomerEditorDialog(std::optional<PosCustomer> customer,
                                           std::shared_ptr<PosCustomerRepository> customers, QWidget* context)
    : AppDialog(WidgetLanguage::texts(context).t(QStringLiteral("customerDetails")), context),
      _customers(std::move(customers)), _matched(std::move(customer)) {
    setObjectName(QStringLiteral("CustomerEditorDialog"));
    if (_matched) _editedUuid = _matched->uuid;
    const AppLocalizations shared = WidgetLanguage::texts(context);
    _close = addHeaderIconAndClose(
        AppIcons::glyph(AppGlyph::people, AppTheme::color(AppTheme::Tone::primary)), shared.close());
    _close->setObjectName(QStringLiteral("CustomerEditorClose"));
    // The form scrolls when the window is too low for it; the title and the actions stay in view.
    QVBoxLayout* form = scrollingContentLayout();
    const auto field = [this, form](const QString& label, QWidget* input) {
        auto* title = new QLabel(label, this);
        AppTheme::setWeight(title, AppTheme::Weight::bold);
        AppTheme::setTone(title, AppTheme::Tone::strong);
        form->addSpacing(10);
        form->addWidget(title);
        form->addSpacing(4);
        form->addWidget(input);
    };
    const PosCustomerAddress* first =
        _matched && !_matched->addresses.empty() ? &_matched->addresses.front() : nullptr;
    _phone = new QLineEdit(_matched ? _matched->phone : QString(), this);
    _phone->setObjectName(QStringLiteral("CustomerPhone"));
    _phone->setLayoutDirection(Qt::LeftToRight);
    _phone->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    _phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    _phone->addAction(AppIcons::phone(AppTheme::color(AppTheme::Tone::secondary)),
                      QLineEdit::LeadingPosition);
    _phone->setMinimumHeight(44);
    _phone->setMinimumWidth(440);
    field(shared.t(QStringLiteral("phoneLabel")), _phone);
    // What the phone leads to and why a save was refused stand right under it, at the top of the
    // form, where they are read without scrolling.
    _notice = PageParts::note({}, this, AppTheme::Tone::primary);
    _notice->setObjectName(QStringLiteral("CustomerEditorNotice"));
    _notice->hide();
    form->addWidget(_notice);
    _error = PageParts::note({}, this, AppTheme::Tone::error);
    _error->setObjectName(QStringLiteral("CustomerEditorError"));
    _error->hide();
    form->addWidget(_error);
    _name = new QLineEdit(_matched ? _matched->name : QString(), this);
    _name->setObjectName(QStringLiteral("CustomerName"));
    _name->setMinimumHeight(44);
    field(shared.t(QStringLiteral("customerName")), _name);
    _chips = new QWidget(this);
    _chips->setObjectName(QStringLiteral("CustomerAddressChips"));
    new QHBoxLayout(_chips);
    _chips->layout()->setContentsMargins(0, 10, 0, 0);
    form->addWidget(_chips);
    _label = new QLineEdit(first ? first->title : QString(), this);
    _label->setObjectName(QStringLiteral("CustomerAddressLabel"));
    _label->setMinimumHeight(44);
    field(shared.t(QStringLiteral("addressLabel")), _label);
    _address = new QPlainTextEdit(first ? first->addressLine1 : QString(), this);
    _address->setObjectName(QStringLiteral("CustomerAddress"));
    _address->setFixedHeight(_address->fontMetrics().lineSpacing() * 2 + 18);
    // Lines start at the dialog's leading edge (a plain-text edit keeps a left alignment otherwise).
    QTextOption direction = _address->document()->defaultTextOption();
    direction.setTextDirection(layoutDirection());
    direction.setAlignment(isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft);
    _address->document()->setDefaultTextOption(direction);
    field(shared.address(), _address);
    showAddressChips();
    // The phone is what the editor asks first: it takes the focus as the dialog opens.
    QTimer::singleShot(0, _phone, [phone = _phone] { phone->setFocus(Qt::OtherFocusReason); });

    addButtons(shared);
}

// Cancel and save; a phone typed looks its customer up.
void CustomerEditorDialog::addButtons(const AppLocalizations& shared) {
    _cancel = addAction(shared.cancel(), QStringLiteral("text"));
    _cancel->setObjectName(QStringLiteral("CustomerCancel"));
    _save = addAction(shared.save(), QStringLiteral("primary"));
    _save->setObjectName(QStringLiteral("CustomerSave"));
    _save->setIcon(AppIcons::glyph(AppGlyph::check, Qt::white));
    connect(_cancel, &QAbstractButton::clicked, this, [this] { reject(); });
    connect(_save, &QAbstractButton::clicked, this, [this] {
        const PageGuard guard(this);
        runDetached(QStringLiteral("customer_editor.save"), [this, guard]() -> QCoro::Task<> {
            if (guard) co_await save();
        });
    });
    connect(_phone, &QLineEdit::textChanged, this, [this] {
        const PageGuard guard(this);
        runDetached(QStringLiteral("customer_editor.match"), [this, guard]() -> QCoro::Task<> {
            if (guard) co_await matchByPhone();
        });
    });
}

QString CustomerEditorDialog::errorText() const {
    return _error->isHidden() ? QString() : _error->text();
}

QString CustomerEditorDialog::noticeText() const {
    return _notice->isHidden() ? QString() : _notice->text();
}

void CustomerEditorDialog::showError(const QString& text) {
    _error->setText(text);
    _error->setVisible(!text.isEmpty());
    if (!text.isEmpty() && contentScroll()) contentScroll()->ensureWidgetVisible(_error);
}

QString CustomerEditorDialog::knownAs(const PosCustomer& customer) {
    const QString name = customer.name.trimmed();
    return name.isEmpty() ? leftToRightIsland(customer.phone.trimmed()) : name;
}

QList<QAbstractButton*> CustomerEditorDialog::addressChips() const {
    return _chips->findChildren<QAbstractButton*>(QStringLiteral("CustomerAddressChip"));
}

void CustomerEditorDialog::showAddressChips() {
    PageParts::clear(_chips->layout());
    if (!_matched || _matched->addresses.empty()) {
        _chips->hide();
        return;
    }
    auto* row = qobject_cast<QHBoxLayout*>(_chips->layout());
    for (const PosCustomerAddress& address : _matched->addresses) {
        const QString title = address.title.trimmed();
        QPushButton* chip =
            PageParts::chip(title.isEmpty() ? address.addressLine1 : title, _chips,
                            AppIcons::glyph(AppGlyph::location, AppTheme::color(AppTheme::Tone::primary)));
        chip->setObjectName(QStringLiteral("CustomerAddressChip"));
        connect(chip, &QPushButton::clicked, this, [this, address] {
            _address->setPlainText(address.addressLine1);
            _label->setText(address.title);
        });
        row->addWidget(chip);
    }
    row->addStretch(1);
    _chips->show();
}

QCoro::Task<> CustomerEditorDialog::matchByPhone() {
    const QString phone = _phone->text().trimmed();
    const PageGuard guard(this);
    std::optional<PosCustomer> found;
    if (!phone.isEmpty()) {
        std::shared_ptr<PosCustomerRepository> customers = _customers;
        try {
            auto finding = customers->findByPhone(phone);
            found = co_await std::move(finding);
        } catch (const std::exception&) {
            co_return; // a failed lookup changes nothing
        }
    }
    // Lookups overlap while a person types: only the answer for the phone on screen counts.
    if (!guard || _phone->text().trimmed() != phone) co_return;
    const CustomersTexts texts(this);
    if (_editedUuid) {
        // Editing one customer: another's phone is refused, never merged into either of them.
        const bool taken = found && found->uuid != *_editedUuid;
        if (taken) {
            showError(texts.phoneTaken(knownAs(*found)));
        } else if (_phoneTaken) {
            showError({});
        }
        _phoneTaken = taken;
        co_return;
    }
    if (!found) {
        _notice->hide();
        if (_matched) {
            _matched.reset();
            showAddressChips();
        }
        co_return;
    }
    _notice->setText(texts.phoneMatched(knownAs(*found)));
    _notice->show();
    if (_matched && _matched->uuid == found->uuid) co_return;
    _matched = found;
    if (_name->text().trimmed().isEmpty()) _name->setText(found->name);
    if (_address->toPlainText().trimmed().isEmpty() && !found->addresses.empty()) {
        _address->setPlainText(found->addresses.front().addressLine1);
        _label->setText(found->addresses.front().title);
    }
    showAddressChips();
}

QCoro::Task<> CustomerEditorDialog::save() {
    if (_saving) co_return;
    const QString phone = _phone->text().trimmed();
    if (phone.isEmpty()) {
        showError(CustomersTexts(this).phoneRequired());
        co_return;
    }
    const PageGuard guard(this);
    _saving = true;
    _error->hide();
    setActionBusy(_save, true);
    _cancel->setEnabled(false);
    std::shared_ptr<PosCustomerRepository> customers = _customers;
    std::optional<QString> failure;
    bool taken = false;
    try {
        if (_editedUuid) {
            auto updating = customers->update(*_editedUuid, phone, _name->text(), _address->toPlainText(),
                                              _label->text());
            co_await std::move(updating);
        } else {
            auto saving = customers->save(phone, _name->text(), _address->toPlainText(), _label->text());
            co_await std::move(saving);
        }
    } catch (const AppException& error) {
        taken = error.code() == QStringLiteral("customer_phone_taken");
        failure = errorDisplayText(error, WidgetLanguage::of(this));
    } catch (const std::exception& error) {
        failure = errorDisplayText(error, WidgetLanguage::of(this));
    }
    if (taken) {
        // Named as the page names customers, in the page's language.
        std::optional<PosCustomer> owner;
        try {
            auto finding = customers->findByPhone(phone);
            owner = co_await std::move(finding);
        } catch (const std::exception&) {
        }
        if (!guard) co_return;
        if (owner) failure = CustomersTexts(this).phoneTaken(knownAs(*owner));
    }
    if (!guard) co_return;
    _saving = false;
    setActionBusy(_save, false);
    _cancel->setEnabled(true);
    if (failure) {
        showError(*failure);
        _phoneTaken = taken;
        co_return;
    }
    accept();
}

} // namespace tpos
