#include "features/auth/presentation/staff/employee_selection_page.h"

#include "core/errors/app_exception.h"
#include "core/errors/app_logger.h"
#include "core/localization/app_localizations.h"
#include "core/localization/ui_language.h"
#include "core/utils/detached_task.h"
#include "features/auth/application/auth_session.h"
#include "features/auth/data/auth_repository.h"
#include "features/auth/presentation/staff/employee_management_texts.h"
#include "features/auth/presentation/staff/staff_password_dialog.h"
#include "features/auth/presentation/staff/staff_texts.h"
#include "features/register/application/pos_bootstrap_controller.h"
#include "features/shift/application/shift_status_controller.h"
#include "features/staff/application/employee_controller.h"
#include "features/staff/application/employee_session_controller.h"
#include "features/staff/data/employee_remote_repository.h"
#include "shared/ui/router/page_guard.h"
#include "shared/ui/router/route_paths.h"
#include "shared/ui/router/router_view.h"
#include "shared/ui/theme/app_theme.h"
#include "shared/ui/widgets/app_button.h"
#include "shared/ui/widgets/app_confirm_dialog.h"
#include "shared/ui/widgets/app_error.h"
#include "shared/ui/widgets/app_icons.h"
#include "shared/ui/widgets/app_loading.h"
#include "shared/ui/widgets/app_toast.h"
#include "shared/ui/widgets/notice_board.h"
#include "shared/ui/widgets/page_parts.h"
#include "shared/ui/widgets/widget_language.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace tpos {

namespace {

// The name of the employee who opened the shift, in the screen's language: found among the store's
// staff by id; the name the shift was opened with when the list does not hold them.
std::optional<QString> shiftOpenerName(const EmployeeSelectionServices& s, const ShiftState& shift,
                                       bool arabic) {
    if (shift.openedByEmployeeId && s.employees) {
        for (const Employee& employee : s.employees->state().value().value_or(std::vector<Employee>{})) {
            if (employee.id == *shift.openedByEmployeeId) return employee.shownName(arabic);
        }
    }
    const QString stored = shift.openedByEmployeeName.value_or(QString()).trimmed();
    return stored.isEmpty() ? std::nullopt : std::optional<QString>(stored);
}

// The staff texts for work that left the widget tree with only the language's direction.
StaffTexts staffTexts(bool arabic) {
    return StaffTexts(QString::fromLatin1(arabic ? UiLanguage::arabic : UiLanguage::english));
}

void go(QWidget* from, const QString& location) {
    if (RouterView* router = RouterView::of(from)) router->go(location);
}

QString cleanError(QString text) {
    return withoutFirstOfEach(std::move(text), {"AppException: ", "Exception: "});
}

QString initialOf(const QString& name) {
    const QString trimmed = name.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("?") : trimmed.left(1).toUpper();
}

QLabel* initialCircle(const QString& name, int diameter, AppTheme::TextRole role, QWidget* parent) {
    auto* circle = new QLabel(initialOf(name), parent);
    circle->setAlignment(Qt::AlignCenter);
    AppTheme::setSurface(circle, AppTheme::Surface::avatar);
    AppTheme::setRound(circle, diameter);
    AppTheme::setTextRole(circle, role, AppTheme::Weight::heavy);
    AppTheme::setTone(circle, AppTheme::Tone::primary);
    return circle;
}

// The PIN sheet's row naming whose PIN it asks: the initial and the name, centred.
QHBoxLayout* pinSheetIdentity(const QString& shownName, bool low, QWidget* content) {
    auto* who = new QHBoxLayout;
    who->addStretch(1);
    who->addWidget(initialCircle(shownName, low ? 36 : 44, AppTheme::TextRole::titleMedium, content));
    auto* name = new QLabel(shownName, content);
    name->setObjectName(QStringLiteral("PinSheetName"));
    AppTheme::setTextRole(name, AppTheme::TextRole::title);
    who->addWidget(name);
    who->addStretch(1);
    return who;
}

// Reports an action's result at the bottom of the window.
void reportResult(QWidget* context, const QString& text, bool success) {
    AppToast::show(context, text, success ? ToastKind::success : ToastKind::failure);
}

} // namespace

bool requiresOpenShiftSwitchConfirmation(bool employeeActive, const ShiftState& shift) {
    return employeeActive && shift.isOpen();
}

// --- PinPad ---

PinPad::PinPad(std::function<void(QChar)> digit, std::function<void()> backspace, QWidget* parent, bool low)
    : QWidget(parent) {
    setObjectName(QStringLiteral("PinPad"));
    // The keys keep their places in both languages, like a telephone's.
    setLayoutDirection(Qt::LeftToRight);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(low ? 8 : 10);
    const auto key = [this, low](const QString& text) {
        auto* button = new QPushButton(text, this);
        button->setFocusPolicy(Qt::NoFocus);
        button->setProperty("variant", "outline");
        AppTheme::setShape(button, low ? AppTheme::Shape::keypadKeyLow : AppTheme::Shape::keypadKey);
        AppTheme::setTextRole(button, AppTheme::TextRole::headlineSmall, AppTheme::Weight::bold);
        return button;
    };
    const QString digits = QStringLiteral("123456789");
    for (int i = 0; i < 9; ++i) {
        QPushButton* button = key(digits.at(i));
        button->setObjectName(QStringLiteral("PinKey") + digits.at(i));
        const QChar d = digits.at(i);
        connect(button, &QPushButton::clicked, this, [digit, d] { digit(d); });
        grid->addWidget(button, i / 3, i % 3);
    }
    QPushButton* zero = key(QStringLiteral("0"));
    zero->setObjectName(QStringLiteral("PinKey0"));
    connect(zero, &QPushButton::clicked, this, [digit] { digit(QLatin1Char('0')); });
    grid->addWidget(zero, 3, 1);
    QPushButton* back = key(QString());
    back->setObjectName(QStringLiteral("PinBackspace"));
    back->setIcon(AppIcons::glyph(AppGlyph::backspace, AppTheme::color(AppTheme::Tone::primary)));
    back->setIconSize(QSize(26, 26));
    connect(back, &QPushButton::clicked, this, [backspace] { backspace(); });
    grid->addWidget(back, 3, 2);
}

void PinPad::setKeysEnabled(bool enabled) {
    for (QPushButton* button : findChildren<QPushButton*>())
        button->setEnabled(enabled);
}

// --- PinSheet ---

PinSheet::PinSheet(Employee employee, EmployeeSelectionServices services, QWidget* context)
    : BottomSheet(context), _employee(std::move(employee)), _s(std::move(services)) {
    setObjectName(QStringLiteral("PinSheet"));
    const AppLocalizations texts = WidgetLanguage::texts(this);
    // A window lower than 700 (1024 x 600) has too little room for the full pad between the PIN
    // boxes and "Enter POS": the keys, the boxes, the button and the gaps get shorter, every key
    // stays whole and a touch target.
    const OverlayHost* overlay = OverlayHost::of(context);
    const bool low = overlay && overlay->surface()->height() < 700;
    // The pad's keys keep their height: a sheet held below what its content asks for would cut the
    // last row. A long message (the lock text, a server's own words) may take it up to the window's
    // top instead.
    setTallestShare(1.0);
    // The sheet spans the window; its content is a centred column of at most 520.
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(24, low ? 8 : 10, 24, low ? 10 : 16);
    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("PinSheetContent"));
    content->setMaximumWidth(472);
    outer->addWidget(content);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(low ? 6 : 8);
    auto* handle = new QFrame(content);
    handle->setFixedSize(44, 5);
    AppTheme::setSurface(handle, AppTheme::Surface::sheetHandle);
    layout->addWidget(handle, 0, Qt::AlignHCenter);

    layout->addLayout(pinSheetIdentity(
        _employee.shownName(WidgetLanguage::of(this) == QLatin1String(UiLanguage::arabic)), low, content));
    auto* prompt = new QLabel(StaffTexts(this).enterFourDigitPinPrompt(), content);
    prompt->setProperty("role", "secondary");
    prompt->setAlignment(Qt::AlignCenter);
    layout->addWidget(prompt);

    layout->addWidget(buildPinBoxes(content, low));

    _errorLabel = new QLabel(content);
    _errorLabel->setObjectName(QStringLiteral("PinSheetError"));
    _errorLabel->setAlignment(Qt::AlignCenter);
    _errorLabel->setWordWrap(true);
    AppTheme::setWeight(_errorLabel, AppTheme::Weight::bold);
    AppTheme::setTone(_errorLabel, AppTheme::Tone::error);
    // The line is kept while empty, so the pad does not move when an error shows.
    _errorLabel->setMinimumHeight(_errorLabel->fontMetrics().height());
    layout->addWidget(_errorLabel);

    _pad = new PinPad([this](QChar digit) { typeDigit(digit); }, [this] { backspace(); }, content, low);
    layout->addWidget(_pad, 0, Qt::AlignHCenter);

    addButtons(layout, content, texts, low);
    refresh();
}

QWidget* PinSheet::buildPinBoxes(QWidget* content, bool low) {
    auto* boxes = new QWidget(content);
    boxes->setLayoutDirection(Qt::LeftToRight); // left to right in both languages
    auto* boxesLayout = new QHBoxLayout(boxes);
    boxesLayout->setContentsMargins(0, 0, 0, 0);
    boxesLayout->setSpacing(12);
    boxesLayout->addStretch(1);
    for (int i = 0; i < 4; ++i) {
        auto* box = new QLabel(boxes);
        box->setObjectName(QStringLiteral("PinBox"));
        box->setAlignment(Qt::AlignCenter);
        box->setFixedSize(low ? 40 : 52, low ? 40 : 52);
        AppTheme::setShape(box, AppTheme::Shape::pinBox);
        _boxes << box;
        boxesLayout->addWidget(box);
    }
    boxesLayout->addStretch(1);
    return boxes;
}

void PinSheet::addButtons(QVBoxLayout* layout, QWidget* content, const AppLocalizations& texts, bool low) {
    _enter = new AppButton(
        texts.enterPos(), [this] { verify(); }, AppButtonVariant::primary,
        low ? AppButtonSize::medium : AppButtonSize::large, content);
    _enter->setObjectName(QStringLiteral("PinSheetEnter"));
    _enter->setFocusPolicy(Qt::NoFocus);
    _enter->setExpand(true);
    layout->addWidget(_enter);
    _cancel = new QPushButton(texts.cancel(), content);
    _cancel->setObjectName(QStringLiteral("PinSheetCancel"));
    _cancel->setProperty("variant", "text");
    _cancel->setFocusPolicy(Qt::NoFocus);
    _cancel->setMinimumHeight(44);
    connect(_cancel, &QPushButton::clicked, this, [this] { dismiss(); });
    layout->addWidget(_cancel);
}

void PinSheet::keyPressEvent(QKeyEvent* event) {
    const QString text = event->text();
    if (text.size() == 1 && text.at(0).isDigit() && text.at(0).digitValue() >= 0) {
        // A physical keyboard's digits work like the pad's, Arabic-Indic ones included.
        typeDigit(QChar(u'0' + text.at(0).digitValue()));
        event->accept();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Backspace:
        backspace();
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        verify();
        event->accept();
        return;
    default: BottomSheet::keyPressEvent(event); // Escape dismisses
    }
}

bool PinSheet::isArabic() const {
    return WidgetLanguage::of(this) == QLatin1String(UiLanguage::arabic);
}

void PinSheet::refresh() {
    for (int i = 0; i < _boxes.size(); ++i) {
        const bool filled = i < _pin.size();
        if (filled)
            _boxes[i]->setPixmap(
                AppIcons::glyph(AppGlyph::dot, AppTheme::color(AppTheme::Tone::primary)).pixmap(20, 20));
        else
            _boxes[i]->clear();
        AppTheme::setSelected(_boxes[i], filled);
    }
    _errorLabel->setText(_error.value_or(QString()));
    _pad->setKeysEnabled(!_verifying);
    _enter->setAction(!_verifying && _pin.size() == 4 ? std::function<void()>([this] { verify(); })
                                                      : std::function<void()>());
    _enter->setBusy(_verifying);
    _cancel->setEnabled(!_verifying);
    // A longer error (the lock text) may need a second line: the sheet grows to show all of it.
    if (isOpen()) place();
}

void PinSheet::typeDigit(QChar digit) {
    if (_verifying || _pin.size() >= 4) return;
    _pin.append(digit);
    _error.reset();
    refresh();
}

void PinSheet::backspace() {
    if (_verifying || _pin.isEmpty()) return;
    _pin.chop(1);
    _error.reset();
    refresh();
}

void PinSheet::setVerifying(bool verifying) {
    _verifying = verifying;
    refresh();
}

void PinSheet::verificationFailed(const Outcome& outcome) {
    _error = outcome.worded ? outcome.failure : friendlyError(outcome.failure, isArabic());
    _pin.clear();
    _verifying = false;
    refresh();
}

QString PinSheet::friendlyError(const QString& errorText, bool arabic) {
    const AppLocalizations texts(arabic ? QStringLiteral("ar") : QStringLiteral("en"));
    const QString lower = errorText.toLower();
    if (lower.contains(QLatin1String("locked")) || lower.contains(QLatin1String("429")))
        return texts.pinLocked();
    if (lower.contains(QLatin1String("credential")) || lower.contains(QLatin1String("422")) ||
        lower.contains(QLatin1String("authentication")))
        return texts.incorrectPin();
    return withoutFirstOfEach(errorText, {"Exception: "});
}

namespace {

// The steps after the PIN: the store session, the PIN itself, the question about another employee's
// open shift, the activation. Stops quietly as soon as the sheet has gone (dismissed meanwhile).
QCoro::Task<PinSheet::Outcome> verifyAndActivate(PinSheet* sheet, Employee employee, QString pin,
                                                 EmployeeSelectionServices s, bool arabic) {
    const PageGuard guard(sheet);
    PinSheet::Outcome outcome;
    try {
        auto checking = s.auth->ensureAuthenticatedApiSession();
        const bool usable = co_await std::move(checking);
        if (!guard) co_return outcome;
        if (!usable) {
            outcome.kind = PinSheet::Outcome::Kind::sessionEnded;
            co_return outcome;
        }
        auto verifying = s.pins->verifyPin(employee, pin);
        Employee verified = co_await std::move(verifying);
        if (!guard) co_return outcome;
        const ShiftState shift = s.shift->state();
        if (shift.isOpen() && shift.openedByEmployeeId && *shift.openedByEmployeeId != verified.id) {
            const AppLocalizations texts(arabic ? QStringLiteral("ar") : QStringLiteral("en"));
            const QString name = shiftOpenerName(s, shift, arabic).value_or(texts.otherEmployee());
            ConfirmDialogOptions options;
            options.confirmLabel = texts.continueSelling();
            options.cancelLabel = texts.cancel();
            auto asking = showAppConfirmDialog(sheet, texts.otherEmployeeShiftOpenMessage(name),
                                               texts.otherEmployeeShiftOpenTitle(), options);
            const std::optional<bool> answer = co_await std::move(asking);
            if (!guard) co_return outcome;
            if (answer != true) {
                outcome.kind = PinSheet::Outcome::Kind::declined;
                co_return outcome;
            }
        }
        auto activating = s.activeEmployee->activate(verified);
        co_await std::move(activating);
        outcome.kind = PinSheet::Outcome::Kind::activated;
    } catch (const std::exception& error) {
        outcome.kind = PinSheet::Outcome::Kind::failed;
        outcome.failure =
            errorDisplayText(error, QString::fromLatin1(arabic ? UiLanguage::arabic : UiLanguage::english));
        const auto* worded = dynamic_cast<const AppException*>(&error);
        outcome.worded = worded && worded->text();
    }
    co_return outcome;
}

} // namespace

void PinSheet::verify() {
    if (_verifying) return;
    if (_pin.size() != 4) {
        _error = WidgetLanguage::texts(this).enterFourDigitPin();
        refresh();
        return;
    }
    _error.reset();
    setVerifying(true);
    const PageGuard guard(this);
    const Employee employee = _employee;
    const QString pin = _pin;
    const EmployeeSelectionServices services = _s;
    const bool arabic = isArabic();
    runDetached(QStringLiteral("staff.pin.verify"),
                [this, guard, employee, pin, services, arabic]() -> QCoro::Task<> {
                    auto running = verifyAndActivate(this, employee, pin, services, arabic);
                    const Outcome outcome = co_await std::move(running);
                    if (guard) finishVerification(outcome);
                });
}

void PinSheet::finishVerification(const Outcome& outcome) {
    switch (outcome.kind) {
    case Outcome::Kind::sessionEnded: finish(QVariant(RoutePaths::login)); return;
    case Outcome::Kind::activated: finish(QVariant(RoutePaths::dashboard)); return;
    case Outcome::Kind::declined: setVerifying(false); return; // the PIN stays entered
    case Outcome::Kind::failed: verificationFailed(outcome); return;
    case Outcome::Kind::none: setVerifying(false); return;
    }
}

// --- EmployeeSelectionPage ---

EmployeeSelectionPage::EmployeeSelectionPage(EmployeeSelectionServices services, QWidget* parent)
    : QWidget(parent), _s(std::move(services)) {
    setObjectName(QStringLiteral("EmployeeSelectionPage"));
    AppTheme::setSurface(this, AppTheme::Surface::page);
    const AppLocalizations texts = WidgetLanguage::texts(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildHeader(texts));

    auto* panel = new QWidget(this);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(10);
    // What the start has to tell (what a stop left) stands above the list, in the layout, so it
    // covers none of the page's controls; it waits for the list to show.
    _notices = new NoticeBoard(panel);
    column->addWidget(_notices);
    _body = new QVBoxLayout;
    _body->setContentsMargins(0, 0, 0, 0);
    _body->setSpacing(10);
    column->addLayout(_body, 1);
    layout->addWidget(panel, 1);

    connect(_s.employees.get(), &StateNotifierBase::changed, this, &EmployeeSelectionPage::rebuild);
    rebuild();
}

QWidget* EmployeeSelectionPage::buildHeader(const AppLocalizations& texts) {
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("EmployeeSelectionHeader"));
    AppTheme::setSurface(header, AppTheme::Surface::heroHeader);
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(20, 12, 20, 16);
    headerLayout->addLayout(buildHeaderActions(header, texts));
    auto* logo = new QLabel(header);
    logo->setPixmap(AppIcons::glyph(AppGlyph::monitor, Qt::white).pixmap(28, 28));
    logo->setAlignment(Qt::AlignCenter);
    AppTheme::setSurface(logo, AppTheme::Surface::headerMark);
    AppTheme::setRound(logo, 56);
    headerLayout->addWidget(logo, 0, Qt::AlignHCenter);
    auto* title = new QLabel(texts.posTitle(), header);
    title->setAlignment(Qt::AlignCenter);
    AppTheme::setTextRole(title, AppTheme::TextRole::headlineSmall);
    headerLayout->addWidget(title);
    auto* subtitle = new QLabel(texts.selectEmployeeToStart(), header);
    subtitle->setAlignment(Qt::AlignCenter);
    headerLayout->addWidget(subtitle);
    return header;
}

QHBoxLayout* EmployeeSelectionPage::buildHeaderActions(QWidget* header, const AppLocalizations& texts) {
    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    // Light buttons: the outline variant's blue would vanish on the blue header.
    _add = new AppButton(
        texts.addEmployee(),
        [this] {
            go(this, RoutePaths::withSource(RoutePaths::employeeManagement, RoutePaths::fromSelection));
        },
        AppButtonVariant::soft, AppButtonSize::small, header);
    _add->setObjectName(QStringLiteral("EmployeeSelectionAdd"));
    _sync = new AppButton(
        texts.fullSync(), [this] { fullSync(); }, AppButtonVariant::soft, AppButtonSize::small, header);
    _sync->setObjectName(QStringLiteral("EmployeeSelectionSync"));
    _logout = new AppButton(
        texts.logoutFinal(), [this] { finalLogout(); }, AppButtonVariant::danger, AppButtonSize::small,
        header);
    _logout->setObjectName(QStringLiteral("EmployeeSelectionLogout"));
    _refresh = new QPushButton(header);
    _refresh->setObjectName(QStringLiteral("EmployeeSelectionRefresh"));
    _refresh->setIcon(AppIcons::glyph(AppGlyph::refresh, AppTheme::color(AppTheme::Tone::primary)));
    _refresh->setIconSize(QSize(22, 22));
    _refresh->setToolTip(texts.refreshEmployees());
    _refresh->setProperty("variant", "outline");
    AppTheme::setShape(_refresh, AppTheme::Shape::squareButton);
    AppTheme::setTextRole(_refresh, AppTheme::TextRole::titleLarge);
    connect(_refresh, &QPushButton::clicked, this, [this] {
        const std::weak_ptr<EmployeeController> weak = _s.employees;
        runDetached(QStringLiteral("staff.refresh"), [weak]() -> QCoro::Task<> {
            if (const std::shared_ptr<EmployeeController> employees = weak.lock())
                co_await employees->refreshFromServer();
        });
    });
    // Touch actions: a key press meant for the PIN sheet never lands on them once it has closed.
    for (QWidget* action : std::initializer_list<QWidget*>{_add, _sync, _logout, _refresh})
        action->setFocusPolicy(Qt::NoFocus);
    actions->addWidget(_add);
    actions->addWidget(_sync);
    actions->addWidget(_logout);
    actions->addStretch(1);
    actions->addWidget(_refresh);
    return actions;
}

bool EmployeeSelectionPage::isArabic() const {
    return WidgetLanguage::of(this) == QLatin1String(UiLanguage::arabic);
}

int EmployeeSelectionPage::columnsFor(int width) {
    if (width >= 1050) return 4;
    if (width >= 760) return 3;
    if (width >= 480) return 2;
    return 1;
}

QString EmployeeSelectionPage::roleLabel(const QString& role, const QWidget* context) {
    const AppLocalizations texts = WidgetLanguage::texts(context);
    const QString word = role.trimmed().toLower();
    if (word == QLatin1String("admin")) return texts.roleAdmin();
    if (word == QLatin1String("manager") || word == QLatin1String("store_manager"))
        return texts.roleManager();
    if (word == QLatin1String("kitchen")) return texts.t(QStringLiteral("kitchen"));
    if (word == QLatin1String("waiter")) return texts.waiter();
    if (word == QLatin1String("delivery")) return texts.t(QStringLiteral("delivery"));
    return texts.roleCashier();
}

void EmployeeSelectionPage::rebuild() {
    PageParts::clear(_body);
    _gridScroll = nullptr;
    _grid = nullptr;
    _cards.clear();
    _columns = 0;
    const AppLocalizations texts = WidgetLanguage::texts(this);
    const EmployeeListState& state = _s.employees->state();
    enableHeaderActions(state.kind() == EmployeeListState::Kind::data);
    _notices->setReady(!state.isLoading());
    if (state.isLoading()) {
        _body->addWidget(new AppLoading({}, this), 1);
        return;
    }
    if (state.hasError()) {
        _body->addWidget(buildLoadError(state.errorMessage()), 1);
        return;
    }
    std::vector<Employee> active;
    for (const Employee& employee : state.value().value_or(std::vector<Employee>{})) {
        if (employee.active) active.push_back(employee);
    }
    _body->addWidget(buildHeading(texts, static_cast<int>(active.size())));
    if (active.empty()) {
        _body->addWidget(buildEmptyList(texts), 1);
        return;
    }
    buildGrid(active);
    _body->addWidget(_gridScroll, 1);
    relayoutGrid();
    QTimer::singleShot(0, this, &EmployeeSelectionPage::relayoutGrid); // once laid out
}

void EmployeeSelectionPage::enableHeaderActions(bool listed) {
    const bool idle = !_syncing && !_signingOut;
    _add->setEnabled(listed && idle);
    _sync->setEnabled(listed && idle);
    // The store account can always be signed out, whatever the server answered for the staff.
    _logout->setEnabled(idle);
    _refresh->setEnabled(listed && idle);
}

QWidget* EmployeeSelectionPage::buildLoadError(const QString& message) {
    const std::weak_ptr<EmployeeController> weak = _s.employees;
    return new AppError(
        message,
        [weak] {
            runDetached(QStringLiteral("staff.retry"), [weak]() -> QCoro::Task<> {
                if (const std::shared_ptr<EmployeeController> employees = weak.lock())
                    co_await employees->refreshFromServer();
            });
        },
        this);
}

QWidget* EmployeeSelectionPage::buildHeading(const AppLocalizations& texts, int count) {
    auto* headingRow = new QWidget(this);
    auto* headingLayout = new QHBoxLayout(headingRow);
    headingLayout->setContentsMargins(0, 0, 0, 0);
    auto* headingTexts = new QVBoxLayout;
    auto* heading = new QLabel(texts.whoIsUsingDevice(), headingRow);
    AppTheme::setTextRole(heading, AppTheme::TextRole::titleLarge);
    headingTexts->addWidget(heading);
    auto* hint = new QLabel(texts.tapNameAndEnterPin(), headingRow);
    hint->setProperty("role", "secondary");
    headingTexts->addWidget(hint);
    headingLayout->addLayout(headingTexts, 1);
    auto* badge = new QLabel(StaffTexts(this).employeeCount(count), headingRow);
    badge->setObjectName(QStringLiteral("EmployeeCount"));
    AppTheme::setSurface(badge, AppTheme::Surface::primaryChip);
    AppTheme::setWeight(badge, AppTheme::Weight::bold);
    headingLayout->addWidget(badge, 0, Qt::AlignVCenter);
    return headingRow;
}

QWidget* EmployeeSelectionPage::buildEmptyList(const AppLocalizations& texts) {
    auto* empty = new QWidget(this);
    empty->setObjectName(QStringLiteral("NoEmployees"));
    auto* emptyLayout = new QVBoxLayout(empty);
    emptyLayout->addStretch(1);
    auto* icon = new QLabel(empty);
    icon->setPixmap(
        AppIcons::glyph(AppGlyph::group, AppTheme::color(AppTheme::Tone::secondary)).pixmap(48, 48));
    icon->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(icon);
    auto* title = new QLabel(texts.noEmployees(), empty);
    title->setAlignment(Qt::AlignCenter);
    AppTheme::setTextRole(title, AppTheme::TextRole::title);
    emptyLayout->addWidget(title);
    auto* text = new QLabel(texts.addFirstEmployeeHint(), empty);
    text->setProperty("role", "secondary");
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    emptyLayout->addWidget(text);
    auto* add = new AppButton(
        texts.addEmployee(),
        [this] {
            go(this, RoutePaths::withSource(RoutePaths::employeeManagement, RoutePaths::fromSelection));
        },
        AppButtonVariant::primary, AppButtonSize::medium, empty);
    emptyLayout->addWidget(add, 0, Qt::AlignHCenter);
    emptyLayout->addStretch(2);
    return empty;
}

void EmployeeSelectionPage::buildGrid(const std::vector<Employee>& active) {
    QVBoxLayout* column = nullptr;
    _gridScroll = PageParts::scrollingColumn(this, &column, 0, 0);
    _gridScroll->setObjectName(QStringLiteral("EmployeeGrid"));
    _gridScroll->viewport()->installEventFilter(this); // columns follow the width it gets
    QWidget* canvas = _gridScroll->widget();
    _grid = new QGridLayout;
    _grid->setContentsMargins(0, 0, 0, 0);
    _grid->setSpacing(12);
    column->addLayout(_grid);
    for (const Employee& employee : active)
        _cards << buildCard(employee, canvas);
}

QWidget* EmployeeSelectionPage::buildCard(const Employee& employee, QWidget* canvas) {
    auto* card = new QPushButton(canvas);
    card->setObjectName(QStringLiteral("EmployeeCard"));
    card->setProperty("employeeId", employee.id);
    card->setProperty("variant", "outline");
    // The theme's button padding and minimum height would shrink the tile: it has its own.
    AppTheme::setShape(card, AppTheme::Shape::personTile);
    card->setCursor(Qt::PointingHandCursor);
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(12, 12, 12, 12);
    const QString shownName =
        employee.shownName(WidgetLanguage::of(this) == QLatin1String(UiLanguage::arabic));
    cardLayout->addWidget(initialCircle(shownName, 56, AppTheme::TextRole::headlineSmall, card), 0,
                          Qt::AlignHCenter);
    auto* name = new QLabel(card);
    name->setAlignment(Qt::AlignCenter);
    AppTheme::setTextRole(name, AppTheme::TextRole::titleSmall);
    AppTheme::setTone(name, AppTheme::Tone::onSurface);
    name->setText(name->fontMetrics().elidedText(shownName, Qt::ElideRight, 200));
    cardLayout->addWidget(name);
    auto* role = new QLabel(roleLabel(employee.role, this), card);
    role->setAlignment(Qt::AlignCenter);
    role->setProperty("role", "secondary");
    cardLayout->addWidget(role);
    for (QLabel* label : card->findChildren<QLabel*>())
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(card, &QPushButton::clicked, this, [this, employee] { openPinSheet(employee); });
    return card;
}

void EmployeeSelectionPage::relayoutGrid() {
    if (!_grid || !_gridScroll) return;
    const int columns = columnsFor(_gridScroll->viewport()->width());
    if (columns == _columns) return;
    _columns = columns;
    for (QWidget* card : _cards)
        _grid->removeWidget(card);
    for (int i = 0; i < _cards.size(); ++i)
        _grid->addWidget(_cards[i], i / columns, i % columns);
    for (int c = 0; c < 4; ++c)
        _grid->setColumnStretch(c, c < columns ? 1 : 0);
    _grid->setRowStretch(static_cast<int>((_cards.size() + columns - 1) / columns), 1);
}

void EmployeeSelectionPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // After the layout has given the grid its new width.
    QTimer::singleShot(0, this, &EmployeeSelectionPage::relayoutGrid);
}

PinSheet* EmployeeSelectionPage::openPinSheet(const Employee& employee) {
    if (_sheet) _sheet->finish(std::nullopt);
    auto* sheet = new PinSheet(employee, _s, this);
    _sheet = sheet;
    const PageGuard guard(this);
    runDetached(QStringLiteral("staff.pin_sheet"), [this, guard, sheet]() -> QCoro::Task<> {
        const std::optional<QString> next = co_await presentOverlayAs<QString>(sheet);
        if (guard && next) go(this, *next);
    });
    return sheet;
}

bool EmployeeSelectionPage::eventFilter(QObject* watched, QEvent* event) {
    if (_gridScroll && watched == _gridScroll->viewport() && event->type() == QEvent::Resize) relayoutGrid();
    return QWidget::eventFilter(watched, event);
}

void EmployeeSelectionPage::setSyncing(bool syncing) {
    _syncing = syncing;
    _sync->setBusy(syncing);
    rebuild();
}

void EmployeeSelectionPage::setSigningOut(bool signingOut) {
    _signingOut = signingOut;
    _logout->setBusy(signingOut);
    rebuild();
}

namespace {

QCoro::Task<> runFullSync(EmployeeSelectionPage* page, EmployeeSelectionServices s, bool arabic,
                          std::function<void(std::optional<QString> failure, bool sessionEnded)> finished) {
    const PageGuard guard(page);
    std::optional<QString> failure;
    bool sessionEnded = false;
    try {
        auto checking = s.auth->ensureAuthenticatedApiSession();
        if (!co_await std::move(checking)) {
            sessionEnded = true;
        } else {
            auto syncing = s.employees->fullSync();
            co_await std::move(syncing);
            if (s.employees->state().hasError()) throw AppException(s.employees->state().errorMessage());
            // Every screen reads the register context again.
            const std::shared_ptr<PosBootstrapController> context = s.context;
            runDetached(QStringLiteral("staff.full_sync.reload_context"),
                        [context]() { return context->build(); });
        }
    } catch (const std::exception& error) {
        failure = cleanError(
            errorDisplayText(error, QString::fromLatin1(arabic ? UiLanguage::arabic : UiLanguage::english)));
    }
    if (guard) finished(failure, sessionEnded);
}

QCoro::Task<> runFinalLogout(EmployeeSelectionPage* page, EmployeeSelectionServices s, bool arabic,
                             std::function<void()> started, std::function<void()> finished) {
    const PageGuard guard(page);
    int unsynced = 0;
    try {
        auto counting = s.auth->unsyncedOperationCount();
        unsynced = co_await std::move(counting);
    } catch (const std::exception& error) {
        AppLogger::log(QStringLiteral("staff.final_logout.count_failed error=") + errorDisplayText(error));
    }
    if (!guard) co_return;
    const StaffTexts texts = staffTexts(arabic);
    const EmployeeManagementTexts passwordTexts(texts.languageCode());
    const QString message = unsynced < 1 ? texts.sessionWillEnd() : texts.unsyncedWarning(unsynced);
    // Anyone reaches this page: signing the store out takes the account's password, as on the
    // staff page.
    // The password is checked while the dialog waits; a wrong one stays there for another try.
    StaffPasswordAttempt attempt = [auth = s.auth,
                                    passwordTexts](QString password) -> QCoro::Task<std::optional<QString>> {
        std::optional<QString> refusal;
        try {
            auto checking = auth->verifyAccountPassword(password);
            co_await std::move(checking);
        } catch (...) {
            refusal = passwordTexts.passwordCheckFailure(std::current_exception());
        }
        co_return refusal;
    };
    auto asking =
        askStaffPassword(page, texts.finalSignOutTitle(), message, texts.signOut(), std::move(attempt));
    const bool confirmed = co_await std::move(asking);
    if (!guard || !confirmed) co_return;
    started();
    try {
        auto clearing = s.activeEmployee->clear();
        co_await std::move(clearing);
        auto signingOut = s.auth->logout();
        co_await std::move(signingOut);
        s.session->invalidate();
        if (guard) go(page, RoutePaths::login);
    } catch (const std::exception& error) {
        AppLogger::log(QStringLiteral("staff.final_logout.failed error=") + errorDisplayText(error));
    }
    if (guard) finished();
}

} // namespace

void EmployeeSelectionPage::fullSync() {
    if (_syncing || _signingOut) return;
    setSyncing(true);
    const PageGuard guard(this);
    const EmployeeSelectionServices services = _s;
    const bool arabic = isArabic();
    std::function<void(std::optional<QString>, bool)> finished =
        [this, guard, arabic](std::optional<QString> failure, bool sessionEnded) {
            if (!guard) return;
            if (sessionEnded) {
                go(this, RoutePaths::login);
            } else if (failure) {
                reportResult(this, *failure, false);
            } else {
                reportResult(this, staffTexts(arabic).fullSyncDone(), true);
            }
            setSyncing(false);
        };
    runDetached(QStringLiteral("staff.full_sync"), [this, services, arabic, finished]() {
        return runFullSync(this, services, arabic, finished);
    });
}

void EmployeeSelectionPage::finalLogout() {
    if (_syncing || _signingOut) return;
    const PageGuard guard(this);
    const EmployeeSelectionServices services = _s;
    const bool arabic = isArabic();
    std::function<void()> started = [this, guard] {
        if (guard) setSigningOut(true);
    };
    std::function<void()> finished = [this, guard] {
        if (guard) setSigningOut(false);
    };
    runDetached(QStringLiteral("staff.final_logout"), [this, services, arabic, started, finished]() {
        return runFinalLogout(this, services, arabic, started, finished);
    });
}

// --- EmployeeSelectionResetPage ---

EmployeeSelectionResetPage::EmployeeSelectionResetPage(EmployeeSelectionServices services, QWidget* parent)
    : QWidget(parent), _s(std::move(services)) {
    setObjectName(QStringLiteral("EmployeeSelectionResetPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _page = new EmployeeSelectionPage(_s, this);
    layout->addWidget(_page);
    QTimer::singleShot(0, this, &EmployeeSelectionResetPage::reset);
}

namespace {

QCoro::Task<> runReset(EmployeeSelectionResetPage* page, EmployeeSelectionServices s, bool arabic) {
    const PageGuard guard(page);
    const std::optional<Employee> active = s.activeEmployee->current();
    const ShiftState shift = s.shift->state();
    // Only someone who entered their PIN in this run is switching. A session read back after a
    // restart belongs to nobody at the till: it ends without a question, and the terminal asks for
    // a PIN again.
    const bool switching = active.has_value() && s.activeEmployee->activatedThisRun();
    if (requiresOpenShiftSwitchConfirmation(switching, shift)) {
        QString name = shiftOpenerName(s, shift, arabic).value_or(QString());
        if (name.isEmpty() && active) name = active->shownName(arabic).trimmed();
        const StaffTexts texts = staffTexts(arabic);
        if (name.isEmpty()) name = texts.currentEmployee();
        ConfirmDialogOptions options;
        options.confirmLabel = texts.continueSwitching();
        options.cancelLabel = AppLocalizations(texts.languageCode()).cancel();
        auto asking =
            showAppConfirmDialog(page, texts.openShiftStaysOpen(name), texts.openShiftTitle(), options);
        const std::optional<bool> answer = co_await std::move(asking);
        if (!guard) co_return;
        if (answer != true) {
            go(page, RoutePaths::dashboard);
            co_return;
        }
    }
    auto clearing = s.activeEmployee->clear();
    co_await std::move(clearing);
}

} // namespace

void EmployeeSelectionResetPage::reset() {
    const EmployeeSelectionServices services = _s;
    const bool arabic = WidgetLanguage::of(this) == QLatin1String(UiLanguage::arabic);
    runDetached(QStringLiteral("staff.selection_reset"),
                [this, services, arabic]() { return runReset(this, services, arabic); });
}

} // namespace tpos
