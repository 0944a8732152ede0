#include "app/tarvelo_pos_app.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tpos {

QString TarveloPosApp::title() { return QStringLiteral("تارفيلو POS"); }

TarveloPosApp::TarveloPosApp(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), _container(container) {
    setObjectName(QStringLiteral("TarveloPosApp"));
    setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(this);
    _placeholder = new QLabel(title(), this);
    _placeholder->setAlignment(Qt::AlignCenter);
    QFont font = _placeholder->font();
    font.setPointSize(28);
    _placeholder->setFont(font);
    layout->addWidget(_placeholder);
}

} // namespace tpos
