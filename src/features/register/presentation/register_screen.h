#pragma once

#include "features/register/application/pos_bootstrap_controller.h"
#include "features/register/data/pos_bootstrap_repository.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QFrame;
class QPushButton;
class QVBoxLayout;

namespace tpos {

class AppButton;
class AppLocalizations;

// "/register": links this terminal to one of the store's registers. It shows the register context
// the terminal has now and the registers the server offers; a tap on one provisions this device for
// it (an empty list offers to create a register and device automatically), the context is loaded
// again and, once it names a store, device and register, the page goes to `returnTo` (or "/pos").
class RegisterScreen : public QWidget {
    Q_OBJECT
public:
    struct Services {
        std::shared_ptr<PosBootstrapController> context;
        std::shared_ptr<PosBootstrapRepository> registers;
    };

    // `returnTo` is the decoded value of the location's query parameter.
    RegisterScreen(Services services, QString returnTo, QWidget* parent = nullptr);

    enum class ListState { loading, failed, loaded };
    ListState listState() const { return _listState; }
    const std::vector<PosRegister>& registers() const { return _registers; }
    bool isBusy() const { return _busy; }

    // The title of a register's card: its name, else its code, else "Register " + id.
    static QString registerLabel(const PosRegister& posRegister, bool arabic);
    // "ID: 3 • R-1", or "ID: 3" without a code, labelled in the language.
    static QString registerIdLine(const PosRegister& posRegister, bool arabic);

    // Reloads the list and the context.
    void reload();
    void selectRegister(const PosRegister& posRegister);
    void provisionDefaultContext();

private:
    friend class RegisterScreenTasks;

    bool isArabic() const;
    void loadRegisters();
    void registersLoaded(int generation, std::optional<std::vector<PosRegister>> registers);
    void setBusy(bool busy);
    // Where a finished set-up goes.
    QString destination() const;
    void rebuildContextBlock();
    void rebuildListBlock();
    QFrame* listFailedCard(const AppLocalizations& texts);
    QFrame* noRegistersCard(const AppLocalizations& texts);
    QPushButton* registerCard(const PosRegister& posRegister, bool arabic);
    void reportFailure(const QString& text);
    void startSetup(const QString& what, std::function<QCoro::Task<>()> provision, const QString& prefix);

    Services _s;
    QString _returnTo;
    ListState _listState = ListState::loading;
    std::vector<PosRegister> _registers;
    bool _busy = false;
    int _generation = 0;

    AppButton* _refresh = nullptr;
    QVBoxLayout* _contextBlock = nullptr;
    QVBoxLayout* _listBlock = nullptr;
};

// "/register/select": the choice between the restaurant and the retail selling page.
class ModeSelectionPage : public QWidget {
    Q_OBJECT
public:
    explicit ModeSelectionPage(QWidget* parent = nullptr);
};

} // namespace tpos
