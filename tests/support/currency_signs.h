#pragma once

#include "shared/ui/widgets/widget_language.h"
#include "support/qt_print.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <QWidget>

namespace tpos::testing {

// The texts under `root` that carry another language's currency sign than the screen's own: labels,
// buttons, fields and their hints, and the texts an item view's model hands its delegate (a product
// tile's price). A screen writes every amount with its language's one sign (FilsMoney::formatKwd),
// so an Arabic screen shows no "KWD" and an English one no "د.ك".
inline QStringList textsWithTheOtherCurrencySign(const QWidget* root) {
    const QString other =
        WidgetLanguage::of(root) == QLatin1String("ar") ? QStringLiteral("KWD") : QStringLiteral("د.ك");
    QStringList found;
    const auto check = [&](const QString& text) {
        if (text.contains(other)) found << text;
    };
    QList<const QWidget*> widgets{root};
    for (const QWidget* child : root->findChildren<const QWidget*>())
        widgets << child;
    for (const QWidget* widget : widgets) {
        if (!widget->isVisibleTo(root) && widget != root) continue;
        if (const auto* label = qobject_cast<const QLabel*>(widget)) check(label->text());
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) check(button->text());
        if (const auto* field = qobject_cast<const QLineEdit*>(widget)) {
            check(field->text());
            check(field->placeholderText());
        }
        if (const auto* view = qobject_cast<const QAbstractItemView*>(widget); view && view->model()) {
            const QAbstractItemModel* model = view->model();
            for (int row = 0; row < model->rowCount(); ++row) {
                for (int column = 0; column < model->columnCount(); ++column) {
                    const QModelIndex index = model->index(row, column);
                    for (int role = Qt::DisplayRole; role <= Qt::UserRole + 64; ++role) {
                        if (role == Qt::DecorationRole) continue;
                        if (role > Qt::ToolTipRole && role < Qt::UserRole) continue;
                        const QVariant value = model->data(index, role);
                        if (value.typeId() == QMetaType::QString) check(value.toString());
                    }
                }
            }
        }
    }
    return found;
}

} // namespace tpos::testing
