#pragma once

#include "features/modifiers/application/modifier_selection.h"
#include "shared/ui/widgets/app_dialog.h"

#include <qcorotask.h>

#include <QHash>
#include <memory>
#include <optional>
#include <vector>

class QAbstractButton;
class QFrame;
class QHBoxLayout;
class QLabel;

namespace tpos {

// Asks which modifier choices to apply to a product (or to a cart line, with its current choices
// as `initialSelections`). Returns the chosen choices as cart modifier maps, or none when
// cancelled. A tap outside does not close it.
QCoro::Task<std::optional<std::vector<Json>>>
showModifierSelectionDialog(QWidget* context, std::vector<ProductModifierGroup> groups, QString title,
                            std::vector<Json> initialSelections = {});

// The dialog itself: the groups with their choices, the error line, the add-ons total, and the
// cancel and apply actions. Every change redraws from its `ModifierSelection`.
class ModifierSelectionDialog : public AppDialog {
    Q_OBJECT
public:
    ModifierSelectionDialog(QWidget* context, const QString& title, ModifierSelection selection);

    const ModifierSelection& selection() const { return _selection; }
    // A tap on a choice.
    void toggle(const QString& groupKey, const QString& choiceId);
    // The apply action: closes with the result, or shows the first failing group's message.
    void submit();
    // The result once applied.
    const std::optional<std::vector<Json>>& result() const { return *_result; }
    std::shared_ptr<std::optional<std::vector<Json>>> resultHolder() const { return _result; }

    QAbstractButton* choiceButton(const QString& groupKey, const QString& choiceId) const;
    QString errorText() const;
    // "+0.750 KWD", or empty while the add-ons cost nothing.
    QString addOnsText() const;
    QAbstractButton* applyButton() const { return _apply; }
    QAbstractButton* cancelButton() const { return _cancel; }

private:
    QHBoxLayout* groupHeading(const ProductModifierGroup& group, QWidget* body);
    QFrame* choiceCard(const ProductModifierGroup& group, const ProductModifierChoice& choice, bool single,
                       QWidget* body);
    void buildAddOnsTotal();
    void refresh();

    ModifierSelection _selection;
    QString _language;
    QHash<QString, QAbstractButton*> _buttons; // "group key|choice id"
    QHash<QString, QFrame*> _cards;
    QLabel* _error = nullptr;
    QFrame* _addOns = nullptr;
    QLabel* _addOnsAmount = nullptr;
    QAbstractButton* _apply = nullptr;
    QAbstractButton* _cancel = nullptr;
    std::shared_ptr<std::optional<std::vector<Json>>> _result =
        std::make_shared<std::optional<std::vector<Json>>>();
};

} // namespace tpos
