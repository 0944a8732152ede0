#include "features/auth/presentation/staff/employee_management_page.h"

#include "core/errors/app_exception.h"
#include "core/localization/app_localizations.h"
#include "core/utils/detached_task.h"
#include "features/auth/application/auth_session.h"
#include "features/auth/data/auth_repository.h"
#include "features/auth/presentation/staff/employee_editor_sheet.h"
#include "features/auth/presentation/staff/employee_management_texts.h"
#include "features/auth/presentation/staff/staff_password_dialog.h"
#include "features/staff/application/employee_controller.h"
#include "features/staff/application/employee_session_controller.h"
#include "features/staff/data/employee_remote_repository.h"
#include "features/sync/data/sync_service.h"
#include "shared/ui/router/page_guard.h"
#include "shared/ui/router/route_paths.h"
#include "shared/ui/router/router_view.h"
#include "shared/ui/theme/app_theme.h"
#include "shared/ui/widgets/app_button.h"
#include "shared/ui/widgets/app_error.h"
#include "shared/ui/widgets/app_icons.h"
#include "shared/ui/widgets/app_loading.h"
#include "shared/ui/widgets/app_toast.h"
#include "shared/ui/widgets/bidi_text.h"
#include "shared/ui/widgets/overlay_host.h"
#include "shared/ui/widgets/page_parts.h"
#include "shared/ui/widgets/pos_scaffold.h"
#include "shared/ui/widgets/pos_topbar.h"
#include "shared/ui/widgets/widget_language.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>

namespace tpos {

namespace {

constexpr int cardGap = 12;

// A rounded label in a colour: the counts, the status and the permission pills.
QLabel* pill(const QString& text, AppTheme::Tone tone, QWidget* parent,
             AppTheme::TextRole role = AppTheme::TextRole::caption) {
    auto* label = new QLabel(text, parent);
    AppTheme::setShape(label, AppTheme::Shape::tintedBadge);
    AppTheme::setTextRole(label, role, AppTheme::Weight::bold);
    AppTheme::setTone(label, tone);
    label->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return label;
}

QString avatarInitialOf(const QString& name) {
    const QString trimmed = name.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("?") : trimmed.left(1).toUpper();
}

} // namespace

EmployeeManagementPage::EmployeeManagementPage(EmployeeManagementServices services, bool openedFromSelection,
                                               QWidget* parent)
    : QWidget(parent), _s(std::move(services)), _fromSelection(openedFromSelection) {
    setObjectName(QStringLiteral("EmployeeManagementPage"));
    AppTheme::setSurface(this, AppTheme::Surface::page);
    const EmployeeManagementTexts texts = EmployeeManagementTexts(parent);

    _refresh = new QPushButton(this);
    _refresh->setObjectName(QStringLiteral("EmployeesRefresh"));
    _refresh->setIcon(AppIcons::glyph(AppGlyph::refresh, AppTheme::color(AppTheme::Tone::primary)));
    _refresh->setToolTip(texts.refreshFromServer());
    _refresh->setProperty("variant", "text");
    _refresh->setFixedSize(44, 44);
    connect(_refresh, &QPushButton::clicked, this, &EmployeeManagementPage::refreshFromServer);
    auto* topbar = new PosTopbar(texts.title(), {_refresh}, _fromSelection, {}, this);

    _states = new QStackedWidget(this);
    _loading = new AppLoading(WidgetLanguage::texts(parent).loading(), _states);
    _errorHolder = new QWidget(_states);
    auto* errorLayout = new QVBoxLayout(_errorHolder);
    errorLayout->setContentsMargins(0, 0, 0, 0);

    QVBoxLayout* column = nullptr;
    QScrollArea* scroll = PageParts::scrollingColumn(_states, &column, QMargins(0, 4, 0, 12), 12);
    scroll->setObjectName(QStringLiteral("EmployeesScroll"));
    _content = scroll->widget();
    column->addWidget(buildHeader());
    column->addWidget(buildToolbar());
    _gridHost = new QWidget(_content);
    _gridHost->setObjectName(QStringLiteral("EmployeesGrid"));
    _grid = new QGridLayout(_gridHost);
    _grid->setContentsMargins(0, 0, 0, 0);
    _grid->setSpacing(cardGap);
    column->addWidget(_gridHost);
    column->addStretch(1);
    _content->installEventFilter(this);

    _states->addWidget(_loading);
    _states->addWidget(_errorHolder);
    _states->addWidget(scroll);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new PosScaffold(_states, topbar, {.hideSidebar = _fromSelection}, this));

    connect(_s.employees.get(), &StateNotifierBase::changed, this, &EmployeeManagementPage::followState);
    followState();
}

int EmployeeManagementPage::columnsFor(int width) {
    if (width >= 1060) return 3;
    if (width >= 690) return 2;
    return 1;
}

QString EmployeeManagementPage::cleanError(QString text) {
    return withoutFirstOfEach(std::move(text),
                              {"AppException: ", "StateError: ", "FormatException: ", "Exception: "});
}

QString EmployeeManagementPage::roleLabel(const EmployeeManagementTexts& texts, const QString& role) {
    const QString word = role.trimmed().toLower();
    if (word == QLatin1String("manager")) return texts.roleManager();
    if (word == QLatin1String("admin")) return texts.roleAdmin();
    if (word == QLatin1String("kitchen")) return texts.roleKitchen();
    if (word == QLatin1String("waiter")) return texts.roleWaiter();
    if (word == QLatin1String("delivery")) return texts.roleDelivery();
    return texts.roleCashier();
}

QString EmployeeManagementPage::shortPermissionLabel(const EmployeeManagementTexts& texts,
                                                     EmployeeFlag flag) {
    switch (flag) {
    case EmployeeFlag::sell: return texts.shortSell();
    case EmployeeFlag::openShift: return texts.shortOpenShift();
    case EmployeeFlag::closeShift: return texts.shortCloseShift();
    case EmployeeFlag::voidOrders: return texts.shortVoidOrders();
    case EmployeeFlag::giveDiscounts: return texts.shortDiscounts();
    case EmployeeFlag::refund: return texts.shortRefunds();
    case EmployeeFlag::editPrices: return texts.shortEditPrices();
    case EmployeeFlag::accessReports: return texts.shortReports();
    case EmployeeFlag::manageInventory: return texts.shortInventory();
    case EmployeeFlag::manageEmployees: return texts.shortEmployees();
    case EmployeeFlag::accessSettings: return texts.shortSettings();
    }
    return {};
}

QWidget* EmployeeManagementPage::buildHeader() {
    const EmployeeManagementTexts texts = EmployeeManagementTexts(this);
    auto* header = new QFrame(_content);
    header->setObjectName(QStringLiteral("EmployeesHeader"));
    header->setProperty("card", true);
    _headerRow = new QBoxLayout(QBoxLayout::LeftToRight, header);
    _headerRow->setContentsMargins(18, 16, 18, 16);
    _headerRow->setSpacing(14);

    auto* text = new QVBoxLayout;
    text->setSpacing(6);
    auto* title = new QLabel(texts.teamTitle(), header);
    AppTheme::setTextRole(title, AppTheme::TextRole::titleLarge);
    text->addWidget(title);
    auto* line = new QLabel(texts.teamLine(), header);
    line->setProperty("role", "secondary");
    line->setWordWrap(true);
    text->addWidget(line);
    auto* counts = new QHBoxLayout;
    counts->setSpacing(8);
    _total = pill({}, AppTheme::Tone::primary, header, AppTheme::TextRole::bodySmall);
    _total->setObjectName(QStringLiteral("EmployeesCountTotal"));
    _active = pill({}, AppTheme::Tone::success, header, AppTheme::TextRole::bodySmall);
    _active->setObjectName(QStringLiteral("EmployeesCountActive"));
    _inactive = pill({}, AppTheme::Tone::muted, header, AppTheme::TextRole::bodySmall);
    _inactive->setObjectName(QStringLiteral("EmployeesCountInactive"));
    counts->addWidget(_total);
    counts->addWidget(_active);
    counts->addWidget(_inactive);
    counts->addStretch(1);
    text->addLayout(counts);
    _headerRow->addLayout(text, 1);

    _headerButtons = new QBoxLayout(QBoxLayout::LeftToRight);
    _headerButtons->setSpacing(8);
    auto* add = new AppButton(
        texts.addEmployee(), [this] { openEditor(); }, AppButtonVariant::primary, AppButtonSize::medium,
        AppGlyph::people, false, header);
    add->setObjectName(QStringLiteral("EmployeesAdd"));
    auto* signOut = new AppButton(
        texts.signOut(), [this] { logout(); }, AppButtonVariant::outline, AppButtonSize::medium,
        AppGlyph::signOut, false, header);
    signOut->setObjectName(QStringLiteral("EmployeesSignOut"));
    _headerButtons->addWidget(add);
    _headerButtons->addWidget(signOut);
    _headerRow->addLayout(_headerButtons);
    return header;
}

QWidget* EmployeeManagementPage::buildToolbar() {
    const EmployeeManagementTexts texts = EmployeeManagementTexts(this);
    auto* toolbar = new QWidget(_content);
    toolbar->setObjectName(QStringLiteral("EmployeesToolbar"));
    _toolbarRow = new QBoxLayout(QBoxLayout::LeftToRight, toolbar);
    _toolbarRow->setContentsMargins(0, 0, 0, 0);
    _toolbarRow->setSpacing(10);
    _searchBox = new QLineEdit(toolbar);
    _searchBox->setObjectName(QStringLiteral("EmployeesSearch"));
    _searchBox->setPlaceholderText(texts.searchHint());
    _searchBox->setClearButtonEnabled(true);
    _searchBox->setMinimumHeight(48);
    _searchBox->addAction(AppIcons::glyph(AppGlyph::search, AppTheme::color(AppTheme::Tone::secondary)),
                          QLineEdit::LeadingPosition);
    connect(_searchBox, &QLineEdit::textChanged, this, [this](const QString& text) {
        _search = text.trimmed();
        rebuildGrid();
    });
    _toolbarRow->addWidget(_searchBox, 1);

    auto* chips = new QHBoxLayout;
    chips->setSpacing(8);
    auto* group = new QButtonGroup(toolbar);
    group->setExclusive(true);
    const std::pair<EmployeeFilter, QString> choices[] = {{EmployeeFilter::all, texts.filterAll()},
                                                          {EmployeeFilter::active, texts.filterActive()},
                                                          {EmployeeFilter::inactive, texts.filterInactive()}};
    for (const auto& [value, label] : choices) {
        auto* chip = new QPushButton(label, toolbar);
        chip->setObjectName(QStringLiteral("EmployeesFilter%1").arg(static_cast<int>(value)));
        chip->setCheckable(true);
        chip->setChecked(value == _filter);
        chip->setMinimumHeight(44);
        AppTheme::setShape(chip, AppTheme::Shape::staffChip);
        group->addButton(chip);
        const EmployeeFilter chosen = value;
        connect(chip, &QPushButton::clicked, this, [this, chosen] { setFilter(chosen); });
        chips->addWidget(chip);
        _chips << chip;
    }
    chips->addStretch(1);
    _toolbarRow->addLayout(chips);
    return toolbar;
}

void EmployeeManagementPage::setFilter(EmployeeFilter filter) {
    _filter = filter;
    for (int i = 0; i < _chips.size(); ++i)
        _chips[i]->setChecked(i == static_cast<int>(filter));
    rebuildGrid();
}

void EmployeeManagementPage::refreshFromServer() {
    const std::weak_ptr<EmployeeController> weak = _s.employees;
    runDetached(QStringLiteral("staff.manage.refresh"), [weak]() -> QCoro::Task<> {
        if (const std::shared_ptr<EmployeeController> employees = weak.lock())
            co_await employees->refreshFromServer();
    });
}

void EmployeeManagementPage::followState() {
    const auto& state = _s.employees->state();
    _refresh->setEnabled(!state.isLoading());
    if (state.hasError()) {
        for (QWidget* old : _errorHolder->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            old->hide();
            old->deleteLater();
        }
        auto* error = new AppError(
            cleanError(state.errorMessage()), [this] { refreshFromServer(); }, _errorHolder);
        _errorHolder->layout()->addWidget(error);
        _states->setCurrentWidget(_errorHolder);
        return;
    }
    if (!state.value()) {
        // Loading with nothing to show yet; a refresh over a list keeps the list on screen.
        _states->setCurrentWidget(_loading);
        return;
    }
    _states->setCurrentIndex(2);
    updateCounts();
    rebuildGrid();
}

void EmployeeManagementPage::updateCounts() {
    const EmployeeManagementTexts texts = EmployeeManagementTexts(this);
    const EmployeeCounts counts =
        EmployeeCounts::of(_s.employees->state().value().value_or(std::vector<Employee>{}));
    _total->setText(texts.countTotal() + QStringLiteral(": ") + QString::number(counts.total));
    _active->setText(texts.active() + QStringLiteral(": ") + QString::number(counts.active));
    _inactive->setText(texts.inactive() + QStringLiteral(": ") + QString::number(counts.inactive));
}

void EmployeeManagementPage::rebuildGrid() {
    const EmployeeManagementTexts texts = EmployeeManagementTexts(this);
    const std::vector<Employee> all = _s.employees->state().value().value_or(std::vector<Employee>{});
    _shown = filterEmployees(all, _filter, _search,
                             [&texts](const QString& role) { return roleLabel(texts, role); });
    for (QWidget* item : _gridItems) {
        item->hide();
        item->deleteLater();
    }
    _gridItems.clear();
    if (_shown.empty()) {
        _gridItems << buildEmptyState(_gridHost);
    } else {
        for (const Employee& employee : _shown)
            _gridItems << buildCard(employee, _gridHost);
    }
    _columns = 0;
    relayout();
}

void EmployeeManagementPage::relayout() {
    const int width = _content->width();
    const bool headerWide = width >= headerRowFrom;
    _headerRow->setDirection(headerWide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    _headerButtons->setDirection(headerWide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    _toolbarRow->setDirection(_content->width() >= toolbarRowFrom ? QBoxLayout::LeftToRight
                                                                  : QBoxLayout::TopToBottom);
    const int columns = columnsFor(width);
    if (columns == _columns && _grid->count() == _gridItems.size()) return;
    _columns = columns;
    while (_grid->count() > 0)
        delete _grid->takeAt(0);
    for (int c = 0; c < 3; ++c)
        _grid->setColumnStretch(c, c < columns ? 1 : 0);
    const bool single = _gridItems.size() == 1 && _shown.empty();
    for (int i = 0; i < _gridItems.size(); ++i) {
        if (single)
            _grid->addWidget(_gridItems[i], 0, 0, 1, columns);
        else
            _grid->addWidget(_gridItems[i], i / columns, i % columns, Qt::AlignTop);
        _gridItems[i]->show();
    }
}

bool EmployeeManagementPage::eventFilter(QObject* watched, QEvent* event) {
    // The breakpoints follow the width the list has, which settles after the page's own resize.
    if (watched == _content && event->type() == QEvent::Resize) relayout();
    return QWidget::eventFilter(watched, event);
}

namespace {

// A card's top row: the initial, the name over the role, and the active / inactive pill.
QHBoxLayout* cardIdentityRow(const EmployeeManagementTexts& texts, const Employee& employee, QWidget* card) {
    auto* top = new QHBoxLayout;
    top->setSpacing(12);
    const QString shownName = employee.shownName(texts.isArabic());
    auto* avatar = new QLabel(avatarInitialOf(shownName), card);
    avatar->setObjectName(QStringLiteral("EmployeeAvatar"));
    avatar->setAlignment(Qt::AlignCenter);
    AppTheme::setSurface(avatar, AppTheme::Surface::avatar);
    AppTheme::setRound(avatar, 48);
    AppTheme::setTextRole(avatar, AppTheme::TextRole::titleLarge);
    AppTheme::setTone(avatar, AppTheme::Tone::primary);
    top->addWidget(avatar, 0, Qt::AlignTop);
    auto* who = new QVBoxLayout;
    who->setSpacing(2);
    auto* name = new QLabel(shownName, card);
    name->setObjectName(QStringLiteral("EmployeeName"));
    name->setWordWrap(true);
    AppTheme::setTextRole(name, AppTheme::TextRole::titleSmall);
    name->setMaximumHeight(name->fontMetrics().lineSpacing() * 2 + 8);
    who->addWidget(name);
    auto* role = new QLabel(EmployeeManagementPage::roleLabel(texts, employee.role), card);
    role->setObjectName(QStringLiteral("EmployeeRole"));
    role->setProperty("role", "secondary");
    who->addWidget(role);
    top->addLayout(who, 1);
    QLabel* status = pill(employee.active ? texts.active() : texts.inactive(),
                          employee.active ? AppTheme::Tone::success : AppTheme::Tone::muted, card);
    status->setObjectName(QStringLiteral("EmployeeStatus"));
    top->addWidget(status, 0, Qt::AlignTop);
    return top;
}

// The phone and staff code with their marks, those the employee has.
QHBoxLayout* cardContactRow(const QString& phone, const QString& code, QWidget* card) {
    auto* meta = new QHBoxLayout;
    meta->setSpacing(14);
    const auto item = [&](const QIcon& icon, const QString& text, const char* objectName) {
        auto* box = new QHBoxLayout;
        box->setSpacing(4);
        auto* mark = new QLabel(card);
        mark->setPixmap(icon.pixmap(16, 16));
        box->addWidget(mark);
        auto* label = new QLabel(leftToRightIsland(text), card);
        label->setObjectName(QLatin1String(objectName));
        label->setProperty("role", "secondary");
        box->addWidget(label);
        meta->addLayout(box);
    };
    const QColor grey = AppTheme::color(AppTheme::Tone::secondary);
    if (!phone.isEmpty()) item(AppIcons::phone(grey), phone, "EmployeePhone");
    if (!code.isEmpty()) item(AppIcons::glyph(AppGlyph::ticket, grey), code, "EmployeeStaffCode");
    meta->addStretch(1);
    return meta;
}

// The permissions heading and the first three granted permissions as pills, with a "+n" pill for
// the rest (or a line saying there are none).
void addCardPermissions(QVBoxLayout* layout, const EmployeeManagementTexts& texts, const Employee& employee,
                        QWidget* card) {
    auto* heading = new QLabel(texts.permissions(), card);
    AppTheme::setWeight(heading, AppTheme::Weight::bold);
    layout->addWidget(heading);
    const std::vector<EmployeeFlag> flags = enabledPermissions(employee);
    if (flags.empty()) {
        auto* none = new QLabel(texts.noPermissions(), card);
        none->setObjectName(QStringLiteral("EmployeeNoPermissions"));
        none->setProperty("role", "secondary");
        layout->addWidget(none);
        return;
    }
    auto* pills = new QHBoxLayout;
    pills->setSpacing(6);
    for (std::size_t i = 0; i < flags.size() && i < 3; ++i) {
        QLabel* shown = pill(EmployeeManagementPage::shortPermissionLabel(texts, flags[i]),
                             AppTheme::Tone::primary, card);
        shown->setObjectName(QStringLiteral("EmployeePermission"));
        pills->addWidget(shown);
    }
    if (flags.size() > 3) {
        QLabel* more = pill(leftToRightIsland(QStringLiteral("+") + QString::number(flags.size() - 3)),
                            AppTheme::Tone::muted, card);
        more->setObjectName(QStringLiteral("EmployeeMorePermissions"));
        pills->addWidget(more);
    }
    pills->addStretch(1);
    layout->addLayout(pills);
}

} // namespace

QWidget* EmployeeManagementPage::buildCard(const Employee& employee, QWidget* parent) {
    const EmployeeManagementTexts texts = EmployeeManagementTexts(this);
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("EmployeeCard"));
    card->setProperty("employeeId", employee.id);
    card->setProperty("card", true);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(10);
    layout->addLayout(cardIdentityRow(texts, employee, card));
    const QString phone = employee.shownPhone();
    const QString code = employee.staffCode.value_or(QString()).trimmed();
    if (!phone.isEmpty() || !code.isEmpty()) layout->addLayout(cardContactRow(phone, code, card));
    addCardPermissions(layout, texts, employee, card);
    layout->addLayout(buildCardActions(texts, employee, card));
    return card;
}

QHBoxLayout* EmployeeManagementPage::buildCardActions(const EmployeeManagementTexts& texts,
                                                      const Employee& employee, QWidget* card) {
    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    const Employee edited = employee;
    auto* edit = new AppButton(
        texts.edit(), [this, edited] { openEditor(edited); }, AppButtonVariant::soft, AppButtonSize::small,
        AppGlyph::document, true, card);
    edit->setObjectName(QStringLiteral("EmployeeEdit"));
    actions->addWidget(edit, 1);
    auto* remove = new QPushButton(card);
    remove->setObjectName(QStringLiteral("EmployeeDelete"));
    remove->setToolTip(texts.deleteAction());
    remove->setIcon(AppIcons::glyph(AppGlyph::close, AppTheme::color(AppTheme::Tone::error)));
    remove->setFixedSize(44, 44);
    AppTheme::setShape(remove, AppTheme::Shape::dangerKey);
    connect(remove, &QPushButton::clicked, this, [this, edited] { deleteEmployee(edited); });
    actions->addWidget(remove);
    return actions;
}

QWidget* EmployeeManagementPage::buildEmptyState(QWidget* parent) {
    const EmployeeManagementTexts texts = EmployeeManagementTexts(this);
    const bool filtered = !_search.isEmpty() || _filter != EmployeeFilter::all;
    auto* box = new QFrame(parent);
    box->setObjectName(QStringLiteral("EmployeesEmptyState"));
    box->setProperty("card", true);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(24, 32, 24, 32);
    layout->setSpacing(10);
    auto* mark = new QLabel(box);
    mark->setPixmap(AppIcons::glyph(filtered ? AppGlyph::search : AppGlyph::people,
                                    AppTheme::color(AppTheme::Tone::secondary))
                        .pixmap(44, 44));
    mark->setAlignment(Qt::AlignCenter);
    layout->addWidget(mark);
    auto* title = new QLabel(filtered ? texts.noMatchTitle() : texts.emptyTitle(), box);
    title->setObjectName(QStringLiteral("EmployeesEmptyTitle"));
    title->setAlignment(Qt::AlignCenter);
    AppTheme::setTextRole(title, AppTheme::TextRole::title);
    layout->addWidget(title);
    auto* line = new QLabel(filtered ? texts.noMatchLine() : texts.emptyLine(), box);
    line->setAlignment(Qt::AlignCenter);
    line->setWordWrap(true);
    line->setProperty("role", "secondary");
    layout->addWidget(line);
    AppButton* action = nullptr;
    if (filtered) {
        action = new AppButton(
            texts.clearFilters(),
            [this] {
                _searchBox->clear();
                setFilter(EmployeeFilter::all);
            },
            AppButtonVariant::outline, AppButtonSize::medium, AppGlyph::clearAll, false, box);
    } else {
        action = new AppButton(
            texts.addEmployee(), [this] { openEditor(); }, AppButtonVariant::primary, AppButtonSize::medium,
            AppGlyph::people, false, box);
    }
    action->setObjectName(QStringLiteral("EmployeesEmptyAction"));
    layout->addWidget(action, 0, Qt::AlignHCenter);
    return box;
}

void EmployeeManagementPage::showError(const QString& text) {
    AppToast::show(this, text, ToastKind::failure);
}

void EmployeeManagementPage::showSuccess(const QString& text) {
    AppToast::show(this, text, ToastKind::success);
}

void EmployeeManagementPage::openEditor(std::optional<Employee> employee) {
    if (_busy) return;
    _busy = true;
    const PageGuard guard(this);
    runDetached(QStringLiteral("staff.manage.editor"), [this, guard, employee]() -> QCoro::Task<> {
        if (guard) co_await runOpenEditor(employee);
    });
}

QCoro::Task<> EmployeeManagementPage::runOpenEditor(std::optional<Employee> employee) {
    const PageGuard guard(this);
    const EmployeeManagementTexts texts = EmployeeManagementTexts(this);
    const std::shared_ptr<SyncService> sync = _s.sync;
    const std::shared_ptr<EmployeeRemoteRepository> remote = _s.remote;
    if (!employee) {
        bool online = false;
        try {
            online = co_await sync->isOnline();
        } catch (...) {
        }
        if (!guard) co_return;
        if (!online) {
            showError(texts.addNeedsConnection());
            _busy = false;
            co_return;
        }
        std::optional<QString> failure;
        try {
            co_await remote->requireLiveServerConnection();
        } catch (const std::exception& error) {
            failure = cleanError(errorDisplayText(error, WidgetLanguage::of(this)));
        }
        if (!guard) co_return;
        if (failure) {
            showError(*failure);
            _busy = false;
            co_return;
        }
    }
    auto* sheet = new EmployeeEditorSheet(employee, _s.employees, this);
    const std::optional<QVariant> result = co_await presentOverlay(sheet);
    if (!guard) co_return;
    _busy = false;
    if (result && result->toBool()) showSuccess(employee ? texts.employeeSaved() : texts.employeeAdded());
}

void EmployeeManagementPage::deleteEmployee(const Employee& employee) {
    if (_busy) return;
    _busy = true;
    const PageGuard guard(this);
    runDetached(QStringLiteral("staff.manage.delete"), [this, guard, employee]() -> QCoro::Task<> {
        if (guard) co_await runDelete(employee);
    });
}

QCoro::Task<> EmployeeManagementPage::runDelete(Employee employee) {
    const PageGuard guard(this);
    const EmployeeManagementTexts texts = EmployeeManagementTexts(this);
    const std::shared_ptr<EmployeeController> employees = _s.employees;
    // A refusal (a wrong password, the server's message) stays in the dialog for another try.
    StaffPasswordAttempt attempt =
        [employees, texts, id = employee.id](QString password) -> QCoro::Task<std::optional<QString>> {
        std::optional<QString> failure;
        try {
            co_await employees->deleteEmployee(id, password);
        } catch (const std::exception& error) {
            failure = texts.staffChangeFailure(error);
        }
        co_return failure;
    };
    auto asking = askStaffPassword(this, texts.deleteTitle(), texts.deleteMessage(employee.name),
                                   texts.deleteAction(), std::move(attempt));
    const bool deleted = co_await std::move(asking);
    if (!guard) co_return;
    _busy = false;
    if (deleted) showSuccess(texts.employeeDeleted());
}

void EmployeeManagementPage::logout() {
    if (_busy) return;
    _busy = true;
    const PageGuard guard(this);
    runDetached(QStringLiteral("staff.manage.sign_out"), [this, guard]() -> QCoro::Task<> {
        if (guard) co_await runLogout();
    });
}

QCoro::Task<> EmployeeManagementPage::runLogout() {
    const PageGuard guard(this);
    const EmployeeManagementTexts texts = EmployeeManagementTexts(this);
    const EmployeeManagementServices s = _s;
    QString warning;
    try {
        const bool online = co_await s.sync->isOnline();
        if (online) {
            const SyncResult result = co_await s.sync->synchronize();
            if (result.failed != 0 || result.conflicts != 0)
                warning =
                    texts.syncLeftFailures(QString::number(result.failed), QString::number(result.conflicts));
        } else {
            warning = texts.offlineWarning();
        }
    } catch (const std::exception& error) {
        warning = texts.syncFailed(cleanError(errorDisplayText(error, WidgetLanguage::of(this))));
    }
    if (!guard) co_return;
    int unsynced = 0;
    try {
        unsynced = co_await s.auth->unsyncedOperationCount();
    } catch (...) {
    }
    if (!guard) co_return;
    if (unsynced > 0) warning = texts.unsyncedWarning(QString::number(unsynced));
    const QString message =
        warning.isEmpty() ? texts.sessionWillEnd() : warning + QStringLiteral("\n\n") + texts.signOutAnyway();
    // The password is checked while the dialog waits; a wrong one stays there for another try.
    StaffPasswordAttempt attempt = [auth = s.auth,
                                    texts](QString password) -> QCoro::Task<std::optional<QString>> {
        std::optional<QString> failure;
        try {
            co_await auth->verifyAccountPassword(password);
        } catch (...) {
            failure = texts.passwordCheckFailure(std::current_exception());
        }
        co_return failure;
    };
    auto asking = askStaffPassword(this, texts.signOutTitle(), message, texts.signOut(), std::move(attempt));
    const bool confirmed = co_await std::move(asking);
    if (!guard) co_return;
    if (!confirmed) {
        _busy = false;
        co_return;
    }
    try {
        co_await s.activeEmployee->clear();
        co_await s.auth->logout();
    } catch (const std::exception& error) {
        if (guard) {
            _busy = false;
            showError(cleanError(errorDisplayText(error, WidgetLanguage::of(this))));
        }
        co_return;
    }
    s.session->invalidate();
    if (!guard) co_return;
    _busy = false;
    if (RouterView* router = RouterView::of(this)) router->go(RoutePaths::login);
}

} // namespace tpos
