#pragma once

#include "core/utils/provider_container.h"

#include <QWidget>

class QLabel;

namespace tpos {

// The root view: everything the window shows lives inside it.
class TarveloPosApp : public QWidget {
    Q_OBJECT
public:
    explicit TarveloPosApp(ProviderContainer& container, QWidget* parent = nullptr);

    static QString title();
    ProviderContainer& container() { return _container; }

private:
    ProviderContainer& _container;
    QLabel* _placeholder = nullptr;
};

} // namespace tpos
