#include "features/register/presentation/register_screen.h"

#include "core/errors/app_exception.h"
#include "core/localization/app_localizations.h"
#include "core/localization/ui_language.h"
#include "core/utils/detached_task.h"
#include "features/register/models/pos_context_validation.h"
#include "features/register/presentation/register_texts.h"
#include "shared/ui/router/page_guard.h"
#include "shared/ui/router/route_paths.h"
#include "shared/ui/router/router_view.h"
#include "shared/ui/theme/app_theme.h"
#include "shared/ui/widgets/app_button.h"
#include "shared/ui/widgets/app_error.h"
#include "shared/ui/widgets/app_icons.h"
#include "shared/ui/widgets/app_loading.h"
#include "shared/ui/widgets/app_spinner.h"
#include "shared/ui/widgets/app_toast.h"
#include "shared/ui/widgets/bidi_text.h"
#include "shared/ui/widgets/page_parts.h"
#include "shared/ui/widgets/pos_scaffold.h"
#include "shared/ui/widgets/pos_topbar.h"
#include "shared/ui/widgets/widget_language.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tpos {

namespace {

constexpr int bodyMaxWidth = 720;

// The register texts for work that left the widget tree with only the language's direction.
RegisterTexts registerTexts(bool arabic) {
    return RegisterTexts(QString::fromLatin1(arabic ? UiLanguage::arabic : UiLanguage::english));
}

QFrame* card(QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setProperty("card", true);
    return frame;
}

QString display(const std::optional<QString>& first, const std::optional<QString>& second,
                const QString& third) {
    for (const std::optional<QString>& text : {first, second}) {
        if (text && !text->trimmed().isEmpty()) return text->trimmed();
    }
    return third.trimmed();
}

QString storeName(const Json& store, bool arabic) {
    for (const char* key : {arabic ? "name_ar" : "name_en", "name", "id"}) {
        const auto it = store.find(key);
        if (it == store.end() || it->is_null()) continue;
        const QString text = it->is_string() ? toQString(it->get<std::string>()) : toQString(it->dump());
        if (!text.trimmed().isEmpty()) return text;
    }
    return QStringLiteral("-");
}

// A label in a fixed-width column, then the value ("-" when blank).
QWidget* contextLine(const QString& label, const QString& value, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    auto* name = new QLabel(label, row);
    name->setProperty("role", "secondary");
    name->setFixedWidth(120);
    layout->addWidget(name);
    auto* text = new QLabel(value.trimmed().isEmpty() ? QStringLiteral("-") : value, row);
    text->setObjectName(QStringLiteral("ContextLineValue"));
    text->setAlignment(startEdge(row->layoutDirection()) | Qt::AlignVCenter); // a device code too
    AppTheme::setWeight(text, AppTheme::Weight::bold);
    layout->addWidget(text, 1);
    return row;
}

} // namespace

RegisterScreen::RegisterScreen(Services services, QString returnTo, QWidget* parent)
    : QWidget(parent), _s(std::move(services)), _returnTo(std::move(returnTo)) {
    setObjectName(QStringLiteral("RegisterScreen"));
    AppTheme::setSurface(this, AppTheme::Surface::page);
    const AppLocalizations texts = WidgetLanguage::texts(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The frame without the side navigation; the top bar's back is the standard one.
    _refresh = new AppButton(
        QString(), [this] { reload(); }, AppButtonVariant::ghost, AppButtonSize::small, AppGlyph::refresh,
        false, this);
    _refresh->setObjectName(QStringLiteral("RegisterRefresh"));
    _refresh->setToolTip(texts.retry());
    auto* bar = new PosTopbar(texts.t(QStringLiteral("cashierRegister")), {_refresh}, true, {}, this);
    bar->titleLabel()->setObjectName(QStringLiteral("RegisterTitle"));

    QVBoxLayout* outerColumn = nullptr;
    QScrollArea* scroll = PageParts::scrollingColumn(this, &outerColumn, 16, 0);
    // At most bodyMaxWidth wide, centred.
    auto* canvasLayout = new QHBoxLayout;
    outerColumn->addLayout(canvasLayout);
    auto* column = new QWidget(scroll->widget());
    column->setMaximumWidth(bodyMaxWidth);
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(16);
    _contextBlock = new QVBoxLayout;
    _listBlock = new QVBoxLayout;
    _listBlock->setSpacing(10);
    columnLayout->addLayout(_contextBlock);
    columnLayout->addLayout(_listBlock);
    columnLayout->addStretch(1);
    canvasLayout->addWidget(column, 1, Qt::AlignTop);
    layout->addWidget(new PosScaffold(scroll, bar, {.hideSidebar = true, .fullBleed = true}, this), 1);

    connect(_s.context.get(), &StateNotifierBase::changed, this, &RegisterScreen::rebuildContextBlock);
    rebuildContextBlock();
    loadRegisters();
}

bool RegisterScreen::isArabic() const {
    return WidgetLanguage::of(this) == QLatin1String(UiLanguage::arabic);
}

QString RegisterScreen::registerLabel(const PosRegister& posRegister, bool arabic) {
    const QString shown =
        posRegister.shownName(QLatin1String(arabic ? UiLanguage::arabic : UiLanguage::english));
    if (!shown.trimmed().isEmpty() && shown != posRegister.id) return shown;
    return registerTexts(arabic).numberedRegister(posRegister.id);
}

namespace {
// The id and code of a register's line: "3 • R-1", or "3" without a code.
QString registerIdAndCode(const PosRegister& posRegister) {
    QString value = posRegister.id;
    if (posRegister.code && !posRegister.code->isEmpty()) value += QStringLiteral(" • ") + *posRegister.code;
    return value;
}
} // namespace

QString RegisterScreen::registerIdLine(const PosRegister& posRegister, bool arabic) {
    return registerTexts(arabic).idLine(registerIdAndCode(posRegister));
}

void RegisterScreen::reload() {
    loadRegisters();
    const std::weak_ptr<PosBootstrapController> weak = _s.context;
    runDetached(QStringLiteral("register.reload_context"), [weak]() -> QCoro::Task<> {
        if (const std::shared_ptr<PosBootstrapController> context = weak.lock()) co_await context->refresh();
    });
}

void RegisterScreen::loadRegisters() {
    const int generation = ++_generation;
    _listState = ListState::loading;
    rebuildListBlock();
    const PageGuard guard(this);
    const std::shared_ptr<PosBootstrapRepository> repository = _s.registers;
    runDetached(QStringLiteral("register.fetch"), [this, guard, repository, generation]() -> QCoro::Task<> {
        std::optional<std::vector<PosRegister>> registers;
        try {
            auto fetching = repository->fetchRegisters();
            registers = co_await std::move(fetching);
        } catch (const std::exception&) {
        }
        if (guard) registersLoaded(generation, std::move(registers));
    });
}

void RegisterScreen::registersLoaded(int generation, std::optional<std::vector<PosRegister>> registers) {
    if (generation != _generation) return;
    _listState = registers ? ListState::loaded : ListState::failed;
    _registers = registers.value_or(std::vector<PosRegister>{});
    rebuildListBlock();
}

void RegisterScreen::setBusy(bool busy) {
    _busy = busy;
    _refresh->setEnabled(!busy);
    rebuildListBlock();
}

QString RegisterScreen::destination() const {
    return _returnTo.isEmpty() ? RoutePaths::pos : _returnTo;
}

void RegisterScreen::reportFailure(const QString& text) {
    AppToast::show(this, text, ToastKind::failure);
}

namespace {

// Loads the context again after provisioning and checks that it now names everything; raises the
// set-up's own failure otherwise.
QCoro::Task<bool> finishSetup(PageGuard guard, std::shared_ptr<PosBootstrapController> context, bool arabic) {
    auto refreshing = context->refresh();
    co_await std::move(refreshing);
    if (!guard) co_return false;
    const PosBootstrapState& state = context->state();
    if (state.hasError()) {
        throw AppException(registerTexts(arabic).unableToVerifyAssignment() + state.errorMessage());
    }
    if (!state.value()) {
        throw AppException(registerTexts(arabic).setupIncomplete());
    }
    const PosContextValidation validation = contextValidation(*state.value());
    if (!validation.isValid())
        throw AppException(arabic ? validation.arabicMessage() : validation.englishMessage());
    co_return true;
}

// One set-up action: `provision`, then the check; a failure is reported with `failurePrefix`.
QCoro::Task<> runSetup(RegisterScreen* screen, std::function<QCoro::Task<>()> provision,
                       std::shared_ptr<PosBootstrapController> context, QString failurePrefix, bool arabic,
                       std::function<void(bool done, QString failure)> finished) {
    const PageGuard guard(screen);
    QString failure;
    bool done = false;
    try {
        auto provisioning = provision();
        co_await std::move(provisioning);
        auto checking = finishSetup(guard, context, arabic);
        done = co_await std::move(checking);
    } catch (const std::exception& error) {
        failure = failurePrefix + errorDisplayText(error, QString::fromLatin1(arabic ? UiLanguage::arabic
                                                                                     : UiLanguage::english));
    }
    if (guard) finished(done, failure);
}

} // namespace

void RegisterScreen::selectRegister(const PosRegister& posRegister) {
    if (_busy) return;
    setBusy(true);
    const std::shared_ptr<PosBootstrapRepository> repository = _s.registers;
    const bool arabic = isArabic();
    std::function<QCoro::Task<>()> provision = [repository, posRegister]() -> QCoro::Task<> {
        auto step = repository->provisionDeviceForRegister(posRegister);
        co_await std::move(step);
    };
    const QString prefix = registerTexts(arabic).unableToSelect();
    startSetup(QStringLiteral("register.select"), std::move(provision), prefix);
}

void RegisterScreen::provisionDefaultContext() {
    if (_busy) return;
    setBusy(true);
    const std::shared_ptr<PosBootstrapRepository> repository = _s.registers;
    const bool arabic = isArabic();
    std::function<QCoro::Task<>()> provision = [repository]() -> QCoro::Task<> {
        auto step = repository->provisionDefaultContext();
        co_await std::move(step);
    };
    const QString prefix = registerTexts(arabic).unableToCreateAutomatically();
    startSetup(QStringLiteral("register.provision_default"), std::move(provision), prefix);
}

// Runs one set-up step; on success the screen goes on to where it was opened for, otherwise it shows
// the failure and takes taps again.
void RegisterScreen::startSetup(const QString& what, std::function<QCoro::Task<>()> provision,
                                const QString& prefix) {
    const PageGuard guard(this);
    const bool arabic = isArabic();
    const std::shared_ptr<PosBootstrapController> context = _s.context;
    std::function<void(bool, QString)> finished = [this, guard](bool done, QString failure) {
        if (!guard) return;
        if (done) {
            if (RouterView* router = RouterView::of(this)) router->go(destination());
            return;
        }
        if (!failure.isEmpty()) reportFailure(failure);
        setBusy(false);
    };
    runDetached(what, [this, provision, context, prefix, arabic, finished]() {
        return runSetup(this, provision, context, prefix, arabic, finished);
    });
}

void RegisterScreen::rebuildContextBlock() {
    PageParts::clear(_contextBlock);
    const PosBootstrapState& state = _s.context->state();
    if (state.isLoading()) {
        QFrame* frame = card(this);
        auto* layout = new QVBoxLayout(frame);
        layout->addWidget(new AppLoading({}, frame));
        _contextBlock->addWidget(frame);
        return;
    }
    if (state.hasError() || !state.value()) {
        const std::weak_ptr<PosBootstrapController> weak = _s.context;
        _contextBlock->addWidget(new AppError(
            state.errorMessage(),
            [weak] {
                runDetached(QStringLiteral("register.context_retry"), [weak]() -> QCoro::Task<> {
                    if (const std::shared_ptr<PosBootstrapController> context = weak.lock())
                        co_await context->build();
                });
            },
            this));
        return;
    }
    const PosBootstrap& context = *state.value();
    const PosContextValidation validation = contextValidation(context);
    const bool arabic = isArabic();
    QFrame* frame = card(this);
    frame->setObjectName(QStringLiteral("CurrentContextCard"));
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(16, 16, 16, 16);
    // The state of the context: a mark and one line saying it (what is missing, once).
    auto* statusRow = new QHBoxLayout;
    statusRow->setSpacing(8);
    auto* mark = new QLabel(frame);
    mark->setObjectName(QStringLiteral("CurrentContextMark"));
    auto* status = new QLabel(frame);
    status->setObjectName(QStringLiteral("CurrentContextStatus"));
    status->setWordWrap(true);
    const AppTheme::Tone tone = validation.isValid() ? AppTheme::Tone::success : AppTheme::Tone::warning;
    mark->setPixmap(AppIcons::glyph(validation.isValid() ? AppGlyph::checkCircle : AppGlyph::warning,
                                    AppTheme::color(tone))
                        .pixmap(20, 20));
    status->setText(validation.isValid()
                        ? RegisterTexts(this).contextReady()
                        : (arabic ? validation.arabicMessage() : validation.englishMessage()));
    AppTheme::setWeight(status, AppTheme::Weight::heavy);
    AppTheme::setTone(status, tone);
    statusRow->addWidget(mark, 0, Qt::AlignTop);
    statusRow->addWidget(status, 1);
    layout->addLayout(statusRow);
    const AppLocalizations texts = WidgetLanguage::texts(this);
    layout->addWidget(contextLine(texts.store(), storeName(context.store, arabic), frame));
    layout->addWidget(contextLine(
        texts.device(), display(context.device.name, context.device.code, context.device.id), frame));
    layout->addWidget(
        contextLine(texts.registerLabel(), context.posRegister.shownName(texts.languageCode()), frame));
    _contextBlock->addWidget(frame);
}

void RegisterScreen::rebuildListBlock() {
    PageParts::clear(_listBlock);
    const bool arabic = isArabic();
    const AppLocalizations texts = WidgetLanguage::texts(this);
    if (_listState == ListState::loading) {
        QFrame* frame = card(this);
        auto* layout = new QVBoxLayout(frame);
        layout->addWidget(new AppLoading({}, frame));
        _listBlock->addWidget(frame);
        return;
    }
    if (_listState == ListState::failed) {
        _listBlock->addWidget(listFailedCard(texts));
        return;
    }
    if (_registers.empty()) {
        _listBlock->addWidget(noRegistersCard(texts));
        return;
    }
    auto* heading = new QLabel(RegisterTexts(this).selectThisDevicesRegister(), this);
    heading->setObjectName(QStringLiteral("RegisterListHeading"));
    AppTheme::setTextRole(heading, AppTheme::TextRole::title);
    _listBlock->addWidget(heading);
    for (const PosRegister& posRegister : _registers)
        _listBlock->addWidget(registerCard(posRegister, arabic));
}

// The list could not be read: the reason and a retry.
QFrame* RegisterScreen::listFailedCard(const AppLocalizations& texts) {
    QFrame* frame = card(this);
    frame->setObjectName(QStringLiteral("RegisterListError"));
    auto* layout = new QVBoxLayout(frame);
    layout->addWidget(new AppError(RegisterTexts(this).listLoadFailed(), {}, frame));
    auto* retry = new AppButton(
        texts.retry(), [this] { reload(); }, AppButtonVariant::primary, AppButtonSize::medium, frame);
    retry->setObjectName(QStringLiteral("RegisterListRetry"));
    layout->addWidget(retry, 0, Qt::AlignHCenter);
    return frame;
}

// No active register: what to do, and the button that creates one.
QFrame* RegisterScreen::noRegistersCard(const AppLocalizations& texts) {
    QFrame* frame = card(this);
    frame->setObjectName(QStringLiteral("RegisterListEmpty"));
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(20, 20, 20, 20);
    auto* icon = new QLabel(frame);
    icon->setPixmap(
        AppIcons::glyph(AppGlyph::inbox, AppTheme::color(AppTheme::Tone::secondary)).pixmap(44, 44));
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);
    auto* title = new QLabel(RegisterTexts(this).noActiveRegisters(), frame);
    title->setAlignment(Qt::AlignCenter);
    AppTheme::setTextRole(title, AppTheme::TextRole::title);
    layout->addWidget(title);
    auto* message = new QLabel(RegisterTexts(this).canCreateWithPermission(), frame);
    message->setProperty("role", "secondary");
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);
    layout->addWidget(message);
    auto* create = new AppButton(_busy ? texts.loading() : RegisterTexts(this).createAutomatically(),
                                 _busy ? std::function<void()>()
                                       : std::function<void()>([this] { provisionDefaultContext(); }),
                                 AppButtonVariant::primary, AppButtonSize::medium, frame);
    create->setObjectName(QStringLiteral("RegisterCreateAutomatically"));
    create->setBusy(_busy);
    layout->addWidget(create, 0, Qt::AlignHCenter);
    return frame;
}

// A register to choose: its mark, its name and id, and a forward arrow (a spinner while busy).
QPushButton* RegisterScreen::registerCard(const PosRegister& posRegister, bool arabic) {
    auto* button = new QPushButton(this);
    button->setObjectName(QStringLiteral("RegisterCard"));
    button->setProperty("registerId", posRegister.id);
    button->setProperty("variant", "outline");
    AppTheme::setShape(button, AppTheme::Shape::listTile);
    button->setCursor(Qt::PointingHandCursor);
    button->setEnabled(!_busy);
    auto* row = new QHBoxLayout(button);
    row->setContentsMargins(16, 10, 16, 10);
    auto* icon = new QLabel(button);
    icon->setPixmap(
        AppIcons::glyph(AppGlyph::monitor, AppTheme::color(AppTheme::Tone::onSurface)).pixmap(26, 26));
    row->addWidget(icon);
    auto* texts2 = new QVBoxLayout;
    auto* title = new QLabel(registerLabel(posRegister, arabic), button);
    title->setObjectName(QStringLiteral("RegisterCardTitle"));
    title->setAlignment(startEdge(button->layoutDirection()) |
                        Qt::AlignVCenter); // an Arabic name in English too
    AppTheme::setTextRole(title, AppTheme::TextRole::titleSmall);
    AppTheme::setTone(title, AppTheme::Tone::onSurface);
    texts2->addWidget(title);
    auto* id =
        new QLabel(registerTexts(arabic).idLine(leftToRightIsland(registerIdAndCode(posRegister))), button);
    id->setObjectName(QStringLiteral("RegisterCardId"));
    id->setAlignment(startEdge(button->layoutDirection()) | Qt::AlignVCenter);
    id->setProperty("role", "secondary");
    texts2->addWidget(id);
    row->addLayout(texts2, 1);
    if (_busy) {
        row->addWidget(new AppSpinner(18, {}, button));
    } else {
        // Forward points the way of reading: left in a right-to-left layout.
        auto* chevron = new QLabel(button);
        chevron->setPixmap(
            AppIcons::glyph(button->isRightToLeft() ? AppGlyph::chevronLeft : AppGlyph::chevronRight,
                            AppTheme::color(AppTheme::Tone::secondary))
                .pixmap(20, 20));
        row->addWidget(chevron);
    }
    for (QLabel* label : button->findChildren<QLabel*>())
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(button, &QPushButton::clicked, this, [this, posRegister] { selectRegister(posRegister); });
    return button;
}

// --- ModeSelectionPage ---

ModeSelectionPage::ModeSelectionPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ModeSelectionPage"));
    const AppLocalizations texts = WidgetLanguage::texts(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);
    layout->addStretch(1);
    auto* title = new QLabel(texts.t(QStringLiteral("selectMode")), this);
    title->setObjectName(QStringLiteral("ModeSelectionTitle"));
    title->setAlignment(Qt::AlignCenter);
    AppTheme::setTextRole(title, AppTheme::TextRole::headline);
    layout->addWidget(title);
    const auto go = [this](const QString& location) {
        return [this, location] {
            if (RouterView* router = RouterView::of(this)) router->go(location);
        };
    };
    auto* restaurant =
        new AppButton(texts.t(QStringLiteral("restaurantMode")), go(RoutePaths::restaurant),
                      AppButtonVariant::primary, AppButtonSize::large, AppGlyph::restaurant, false, this);
    restaurant->setObjectName(QStringLiteral("RestaurantMode"));
    restaurant->setMinimumSize(360, 72);
    layout->addWidget(restaurant, 0, Qt::AlignHCenter);
    auto* retail =
        new AppButton(texts.t(QStringLiteral("retailMode")), go(RoutePaths::retail),
                      AppButtonVariant::secondary, AppButtonSize::large, AppGlyph::store, false, this);
    retail->setObjectName(QStringLiteral("RetailMode"));
    retail->setMinimumSize(360, 72);
    layout->addWidget(retail, 0, Qt::AlignHCenter);
    layout->addStretch(2);
}

} // namespace tpos
