#include "features/auth/presentation/staff/employee_editor_sheet.h"

#include "core/errors/app_exception.h"
#include "core/localization/app_localizations.h"
#include "core/utils/detached_task.h"
#include "features/auth/presentation/staff/employee_management_page.h"
#include "features/auth/presentation/staff/employee_management_texts.h"
#include "features/staff/application/employee_controller.h"
#include "shared/ui/router/page_guard.h"
#include "shared/ui/theme/app_theme.h"
#include "shared/ui/widgets/app_button.h"
#include "shared/ui/widgets/app_icons.h"
#include "shared/ui/widgets/app_toast.h"
#include "shared/ui/widgets/page_parts.h"
#include "shared/ui/widgets/widget_language.h"

#include <QApplication>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tpos {

namespace {

constexpr int maxContentWidth = 820;

QLabel* errorLabel(QWidget* parent, const char* objectName) {
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(objectName));
    label->setWordWrap(true);
    AppTheme::setTextRole(label, AppTheme::TextRole::caption, AppTheme::Weight::semibold);
    AppTheme::setTone(label, AppTheme::Tone::error);
    label->hide();
    return label;
}

// A titled card with an icon and an optional action at the end of its title row.
QFrame* section(const QString& title, AppGlyph glyph, QWidget* parent, QVBoxLayout** content,
                QAbstractButton* action = nullptr) {
    auto* frame = new QFrame(parent);
    frame->setProperty("card", true);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(12);
    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    auto* mark = new QLabel(frame);
    mark->setPixmap(AppIcons::glyph(glyph, AppTheme::color(AppTheme::Tone::primary)).pixmap(22, 22));
    head->addWidget(mark);
    auto* label = new QLabel(title, frame);
    AppTheme::setTextRole(label, AppTheme::TextRole::titleSmall);
    head->addWidget(label, 1);
    if (action) head->addWidget(action);
    layout->addLayout(head);
    *content = layout;
    return frame;
}

// One field of the details: label, line, optional help line and the check's message under it.
QWidget* field(const QString& label, QLineEdit* edit, QLabel* error, QWidget* parent,
               const QString& help = {}) {
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* title = new QLabel(label, box);
    AppTheme::setWeight(title, AppTheme::Weight::bold);
    layout->addWidget(title);
    edit->setParent(box);
    edit->setMinimumHeight(48);
    layout->addWidget(edit);
    if (!help.isEmpty()) {
        auto* line = new QLabel(help, box);
        line->setProperty("role", "secondary");
        line->setWordWrap(true);
        layout->addWidget(line);
    }
    error->setParent(box);
    layout->addWidget(error);
    layout->addStretch(1);
    return box;
}

QString problemText(const EmployeeManagementTexts& texts, EmployeeEditorForm::Problem problem) {
    using Problem = EmployeeEditorForm::Problem;
    switch (problem) {
    case Problem::nameRequired: return texts.nameRequired();
    case Problem::phoneRequired: return texts.phoneRequired();
    case Problem::phoneDigits: return texts.phoneDigits();
    case Problem::pinRequired: return texts.pinRequired();
    case Problem::pinLength: return texts.pinLength();
    case Problem::accountPasswordRequired: return texts.accountPasswordRequired();
    }
    return {};
}

QString switchLabel(const EmployeeManagementTexts& texts, EmployeeFlag flag) {
    switch (flag) {
    case EmployeeFlag::sell: return texts.switchSell();
    case EmployeeFlag::openShift: return texts.switchOpenShift();
    case EmployeeFlag::closeShift: return texts.switchCloseShift();
    case EmployeeFlag::voidOrders: return texts.switchVoidOrders();
    case EmployeeFlag::giveDiscounts: return texts.switchDiscounts();
    case EmployeeFlag::refund: return texts.switchRefunds();
    case EmployeeFlag::editPrices: return texts.switchEditPrices();
    case EmployeeFlag::accessReports: return texts.switchReports();
    case EmployeeFlag::manageInventory: return texts.switchInventory();
    case EmployeeFlag::manageEmployees: return texts.switchEmployees();
    case EmployeeFlag::accessSettings: return texts.switchSettings();
    }
    return {};
}

void fadeIn(QWidget* widget) {
    auto* effect = new QGraphicsOpacityEffect(widget);
    widget->setGraphicsEffect(effect);
    auto* animation = new QPropertyAnimation(effect, "opacity", widget);
    animation->setDuration(180);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    QObject::connect(animation, &QPropertyAnimation::finished, widget,
                     [widget] { widget->setGraphicsEffect(nullptr); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace

// --- StaffToggleSwitch ---

StaffToggleSwitch::StaffToggleSwitch(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize StaffToggleSwitch::sizeHint() const {
    return {56, 44};
}

void StaffToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track(2, (height() - 30) / 2.0, 52, 30);
    const QColor on = AppTheme::color(AppTheme::Tone::success);
    const QColor off = AppTheme::color(AppTheme::Paint::disabledFill);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isEnabled() ? (isChecked() ? on : off) : off.lighter(110));
    painter.drawRoundedRect(track, 15, 15);
    // The knob sits at the end when on: the right in left to right, the left in right to left.
    const bool atRight = isChecked() != (layoutDirection() == Qt::RightToLeft);
    const qreal x = atRight ? track.right() - 27 : track.left() + 3;
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, track.top() + 3, 24, 24));
}

// --- EmployeeEditorSheet ---

EmployeeEditorSheet::EmployeeEditorSheet(std::optional<Employee> employee,
                                         std::shared_ptr<EmployeeController> employees, QWidget* context)
    : BottomSheet(context, 0.94),
      _form(employee ? EmployeeEditorForm::forEmployee(*employee) : EmployeeEditorForm::forNew()),
      _employees(std::move(employees)) {
    setObjectName(QStringLiteral("EmployeeEditorSheet"));
    const EmployeeManagementTexts texts = EmployeeManagementTexts(context);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 8, 0, 0);
    outer->setSpacing(0);

    QVBoxLayout* outerColumn = nullptr;
    QScrollArea* scroll = PageParts::scrollingColumn(this, &outerColumn, QMargins(16, 8, 16, 16), 0);
    // At most maxContentWidth wide, centred in the sheet.
    auto* centre = new QHBoxLayout;
    outerColumn->addLayout(centre);
    auto* content = new QWidget(scroll->widget());
    content->setMaximumWidth(maxContentWidth);
    centre->addWidget(content);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    auto* head = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* title = new QLabel(_form.editing() ? texts.editorEditTitle() : texts.editorAddTitle(), content);
    title->setObjectName(QStringLiteral("EmployeeEditorTitle"));
    AppTheme::setTextRole(title, AppTheme::TextRole::titleLarge);
    titles->addWidget(title);
    auto* subtitle = new QLabel(texts.editorSubtitle(), content);
    subtitle->setProperty("role", "secondary");
    titles->addWidget(subtitle);
    head->addLayout(titles, 1);
    auto* close = new QPushButton(content);
    close->setObjectName(QStringLiteral("EmployeeEditorClose"));
    close->setToolTip(texts.editorClose());
    close->setIcon(AppIcons::glyph(AppGlyph::close, AppTheme::color(AppTheme::Tone::onSurface)));
    close->setProperty("variant", "text");
    close->setFixedSize(44, 44);
    connect(close, &QPushButton::clicked, this, [this] { finish(QVariant(false)); });
    _close = close;
    head->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(head);

    column->addWidget(buildDetails(content));
    column->addWidget(buildRole(content));
    column->addWidget(buildPermissions(content));
    column->addWidget(buildConfirm(content));
    column->addStretch(1);
    outer->addWidget(scroll, 1);

    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("EmployeeEditorBar"));
    AppTheme::setSurface(bar, AppTheme::Surface::sheetFoot);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(16, 10, 16, 12);
    barRow->setSpacing(10);
    barRow->addStretch(1);
    auto* cancel = new AppButton(
        WidgetLanguage::texts(context).cancel(), [this] { finish(QVariant(false)); },
        AppButtonVariant::outline, AppButtonSize::medium, AppGlyph::close, true, bar);
    cancel->setObjectName(QStringLiteral("EmployeeEditorCancel"));
    _cancel = cancel;
    _save = new AppButton(
        texts.saveEmployee(), [this] { save(); }, AppButtonVariant::primary, AppButtonSize::medium,
        AppGlyph::check, true, bar);
    _save->setObjectName(QStringLiteral("EmployeeEditorSave"));
    auto* buttons = new QWidget(bar);
    buttons->setMaximumWidth(maxContentWidth);
    auto* buttonsRow = new QHBoxLayout(buttons);
    buttonsRow->setContentsMargins(0, 0, 0, 0);
    buttonsRow->setSpacing(10);
    buttonsRow->addWidget(cancel, 1);
    buttonsRow->addWidget(_save, 2);
    barRow->addWidget(buttons, 100);
    barRow->addStretch(1);
    outer->addWidget(bar);
    syncSwitches();
}

QWidget* EmployeeEditorSheet::buildDetails(QWidget* parent) {
    const EmployeeManagementTexts texts = EmployeeManagementTexts(parent);
    QVBoxLayout* layout = nullptr;
    QFrame* frame = section(texts.detailsSection(), AppGlyph::people, parent, &layout);
    _details = new QWidget(frame);
    new QGridLayout(_details);
    _details->layout()->setContentsMargins(0, 0, 0, 0);
    static_cast<QGridLayout*>(_details->layout())->setHorizontalSpacing(12);
    static_cast<QGridLayout*>(_details->layout())->setVerticalSpacing(10);

    auto* name = new QLineEdit(_form.name);
    name->setObjectName(QStringLiteral("EmployeeEditorName"));
    connect(name, &QLineEdit::textChanged, this, [this](const QString& text) { _form.name = text; });
    _nameError = errorLabel(nullptr, "EmployeeEditorNameError");
    _detailFields << field(texts.nameLabel(), name, _nameError, _details);

    auto* phone = new QLineEdit(_form.phone);
    phone->setObjectName(QStringLiteral("EmployeeEditorPhone"));
    phone->setPlaceholderText(QStringLiteral("50000000"));
    phone->setLayoutDirection(Qt::LeftToRight);
    phone->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    connect(phone, &QLineEdit::textChanged, this, [this, phone](const QString& text) {
        const QString kept = EmployeeEditorForm::typedPhone(text);
        if (kept != text) {
            phone->setText(kept);
            return;
        }
        _form.phone = kept;
    });
    _phoneError = errorLabel(nullptr, "EmployeeEditorPhoneError");
    _detailFields << field(texts.phoneLabel(), phone, _phoneError, _details);

    auto* email = new QLineEdit(_form.email);
    email->setObjectName(QStringLiteral("EmployeeEditorEmail"));
    email->setLayoutDirection(Qt::LeftToRight);
    email->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    connect(email, &QLineEdit::textChanged, this, [this](const QString& text) { _form.email = text; });
    _detailFields << field(texts.emailLabel(), email, errorLabel(nullptr, "EmployeeEditorEmailError"),
                           _details);

    auto* pin = new QLineEdit;
    pin->setObjectName(QStringLiteral("EmployeeEditorPin"));
    pin->setEchoMode(QLineEdit::Password);
    pin->setMaxLength(4);
    pin->setLayoutDirection(Qt::LeftToRight);
    pin->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    pin->setInputMethodHints(Qt::ImhDigitsOnly);
    connect(pin, &QLineEdit::textChanged, this, [this, pin](const QString& text) {
        const QString kept = EmployeeEditorForm::typedPin(text);
        if (kept != text) {
            pin->setText(kept);
            return;
        }
        _form.pin = kept;
    });
    _pinError = errorLabel(nullptr, "EmployeeEditorPinError");
    _detailFields << field(_form.editing() ? texts.pinLabelEdit() : texts.pinLabelNew(), pin, _pinError,
                           _details, _form.editing() ? texts.pinKeepHelp() : QString());
    layout->addWidget(_details);
    _details->installEventFilter(this);
    placeDetails();
    return frame;
}

void EmployeeEditorSheet::placeDetails() {
    auto* grid = static_cast<QGridLayout*>(_details->layout());
    while (grid->count() > 0)
        delete grid->takeAt(0);
    for (int i = 0; i < _detailFields.size(); ++i) {
        if (_twoPerRow)
            grid->addWidget(_detailFields[i], i / 2, i % 2);
        else
            grid->addWidget(_detailFields[i], i, 0);
    }
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, _twoPerRow ? 1 : 0);
}

QWidget* EmployeeEditorSheet::buildRole(QWidget* parent) {
    const EmployeeManagementTexts texts = EmployeeManagementTexts(parent);
    QVBoxLayout* layout = nullptr;
    QFrame* frame = section(texts.roleSection(), AppGlyph::group, parent, &layout);
    auto* label = new QLabel(texts.jobRole(), frame);
    AppTheme::setWeight(label, AppTheme::Weight::bold);
    layout->addWidget(label);
    // The six roles as chips: one tap each, large enough for a finger.
    _roles = new QWidget(frame);
    _roles->setObjectName(QStringLiteral("EmployeeEditorRoles"));
    auto* chips = new QGridLayout(_roles);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(8);
    int column = 0;
    for (const QString& role : EmployeeEditorForm::roles()) {
        auto* chip = new QPushButton(EmployeeManagementPage::roleLabel(texts, role), _roles);
        chip->setObjectName(QStringLiteral("EmployeeEditorRole_") + role);
        chip->setProperty("staffRole", role);
        chip->setCheckable(true);
        chip->setMinimumHeight(44);
        AppTheme::setShape(chip, AppTheme::Shape::staffChip);
        connect(chip, &QPushButton::clicked, this, [this, role] { chooseRole(role); });
        chips->addWidget(chip, column / 3, column % 3);
        ++column;
    }
    layout->addWidget(_roles);

    auto* row = new QHBoxLayout;
    _activeMark = new QLabel(frame);
    row->addWidget(_activeMark);
    auto* text = new QLabel(texts.accountActive(), frame);
    text->setWordWrap(true);
    row->addWidget(text, 1);
    _active = new StaffToggleSwitch(frame);
    _active->setObjectName(QStringLiteral("EmployeeEditorActive"));
    connect(_active, &QAbstractButton::toggled, this, [this](bool on) {
        _form.active = on;
        syncSwitches();
    });
    row->addWidget(_active);
    layout->addLayout(row);
    return frame;
}

QWidget* EmployeeEditorSheet::buildPermissions(QWidget* parent) {
    const EmployeeManagementTexts texts = EmployeeManagementTexts(parent);
    auto* collapse = new QPushButton(texts.collapse());
    collapse->setObjectName(QStringLiteral("EmployeeEditorCollapse"));
    collapse->setProperty("variant", "text");
    collapse->setMinimumHeight(44);
    connect(collapse, &QPushButton::clicked, this, &EmployeeEditorSheet::togglePermissions);
    _collapse = collapse;
    QVBoxLayout* layout = nullptr;
    QFrame* frame = section(texts.permissions(), AppGlyph::checkCircle, parent, &layout, collapse);
    _permissionViews = new QStackedWidget(frame);
    auto* list = new QWidget(_permissionViews);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (std::size_t i = 0; i < employeeFlagCount; ++i) {
        const auto flag = static_cast<EmployeeFlag>(i);
        auto* row = new QWidget(list);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 2, 0, 2);
        auto* label = new QLabel(switchLabel(texts, flag), row);
        line->addWidget(label, 1);
        auto* toggle = new StaffToggleSwitch(row);
        toggle->setObjectName(QStringLiteral("EmployeeEditorSwitch%1").arg(i));
        connect(toggle, &QAbstractButton::toggled, this,
                [this, flag](bool on) { _form.setPermission(flag, on); });
        line->addWidget(toggle);
        _switches << toggle;
        rows->addWidget(row);
        if (i + 1 < employeeFlagCount) {
            auto* divider = new QFrame(list);
            divider->setFixedHeight(1);
            AppTheme::setSurface(divider, AppTheme::Surface::divider);
            rows->addWidget(divider);
        }
    }
    auto* collapsed = new QLabel(texts.permissionsCollapsed(), _permissionViews);
    collapsed->setObjectName(QStringLiteral("EmployeeEditorCollapsedText"));
    collapsed->setProperty("role", "secondary");
    _permissionViews->addWidget(list);
    _permissionViews->addWidget(collapsed);
    layout->addWidget(_permissionViews);
    return frame;
}

QWidget* EmployeeEditorSheet::buildConfirm(QWidget* parent) {
    const EmployeeManagementTexts texts = EmployeeManagementTexts(parent);
    QVBoxLayout* layout = nullptr;
    QFrame* frame = section(texts.confirmSection(), AppGlyph::warning, parent, &layout);
    auto* password = new QLineEdit;
    password->setObjectName(QStringLiteral("EmployeeEditorAccountPassword"));
    password->setEchoMode(QLineEdit::Password);
    connect(password, &QLineEdit::textChanged, this,
            [this](const QString& text) { _form.accountPassword = text; });
    connect(password, &QLineEdit::returnPressed, this, &EmployeeEditorSheet::save);
    _passwordError = errorLabel(nullptr, "EmployeeEditorAccountPasswordError");
    layout->addWidget(field(texts.accountPassword(), password, _passwordError, frame));
    return frame;
}

void EmployeeEditorSheet::syncSwitches() {
    for (QPushButton* chip : _roles->findChildren<QPushButton*>())
        chip->setChecked(chip->property("staffRole").toString() == _form.role.trimmed().toLower());
    for (int i = 0; i < _switches.size(); ++i) {
        const QSignalBlocker quiet(_switches[i]);
        _switches[i]->setChecked(_form.permissions[static_cast<std::size_t>(i)]);
        _switches[i]->update();
    }
    {
        const QSignalBlocker quiet(_active);
        _active->setChecked(_form.active);
    }
    _activeMark->setPixmap(
        AppIcons::glyph(_form.active ? AppGlyph::checkCircle : AppGlyph::clock,
                        AppTheme::color(_form.active ? AppTheme::Tone::success : AppTheme::Tone::muted))
            .pixmap(22, 22));
}

void EmployeeEditorSheet::chooseRole(const QString& role) {
    _form.chooseRole(role);
    syncSwitches();
}

void EmployeeEditorSheet::togglePermissions() {
    const EmployeeManagementTexts texts = EmployeeManagementTexts(this);
    _expanded = !_expanded;
    _collapse->setText(_expanded ? texts.collapse() : texts.expand());
    _permissionViews->setCurrentIndex(_expanded ? 0 : 1);
    fadeIn(_permissionViews->currentWidget());
}

void EmployeeEditorSheet::showProblems(const EmployeeEditorForm::Problems& problems) {
    const EmployeeManagementTexts texts = EmployeeManagementTexts(this);
    const std::pair<QLabel*, std::optional<EmployeeEditorForm::Problem>> shown[] = {
        {_nameError, problems.name},
        {_phoneError, problems.phone},
        {_pinError, problems.pin},
        {_passwordError, problems.accountPassword}};
    for (const auto& [label, problem] : shown) {
        label->setText(problem ? problemText(texts, *problem) : QString());
        label->setVisible(problem.has_value());
    }
    // The sheet is long: the first refused field comes into view with its reason, ready to type in.
    const std::pair<const char*, QLabel*> fields[] = {{"EmployeeEditorName", _nameError},
                                                      {"EmployeeEditorPhone", _phoneError},
                                                      {"EmployeeEditorPin", _pinError},
                                                      {"EmployeeEditorAccountPassword", _passwordError}};
    for (const auto& [name, label] : fields) {
        if (label->isHidden()) continue;
        PageParts::revealAndFocus(findChild<QLineEdit*>(QString::fromLatin1(name)), label);
        break;
    }
}

void EmployeeEditorSheet::setSaving(bool saving) {
    const EmployeeManagementTexts texts = EmployeeManagementTexts(this);
    _saving = saving;
    _close->setEnabled(!saving);
    _cancel->setEnabled(!saving);
    _save->setBusy(saving);
    _save->setText(saving ? texts.saving() : texts.saveEmployee());
}

void EmployeeEditorSheet::save() {
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    const EmployeeEditorForm::Problems problems = _form.check();
    showProblems(problems);
    if (problems.any() || _saving) return;
    setSaving(true);
    const PageGuard guard(this);
    const std::shared_ptr<EmployeeController> employees = _employees;
    const Employee employee = _form.build();
    const QString password = _form.accountPassword.trimmed();
    const EmployeeManagementTexts texts = EmployeeManagementTexts(this);
    runDetached(QStringLiteral("staff.editor.save"),
                [this, guard, employees, employee, password, texts]() -> QCoro::Task<> {
                    std::optional<QString> failure;
                    try {
                        co_await employees->saveEmployee(employee, password);
                    } catch (const std::exception& error) {
                        failure = texts.staffChangeFailure(error);
                    }
                    if (!guard) co_return;
                    if (!failure) {
                        finish(QVariant(true));
                        co_return;
                    }
                    AppToast::show(this, *failure, ToastKind::failure);
                    setSaving(false);
                });
}

bool EmployeeEditorSheet::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _details && event->type() == QEvent::Resize) {
        const bool two = _details->width() >= twoPerRowFrom;
        if (two != _twoPerRow) {
            _twoPerRow = two;
            placeDetails();
        }
    }
    return BottomSheet::eventFilter(watched, event);
}

} // namespace tpos
