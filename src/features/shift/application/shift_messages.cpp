#include "features/shift/application/shift_messages.h"

#include "core/localization/translation_table.h"
#include "core/localization/ui_language.h"

#include <QHash>

namespace tpos {

QString localizedShiftMessage(const QString& code, bool arabic) {
    // code -> its row of the table's shift operations block
    static const QHash<QString, const char*> keys{
        {QStringLiteral("shift_already_open"), screenKey("shiftMessageAlreadyOpen")},
        {QStringLiteral("shift_register_required"), screenKey("shiftMessageRegisterRequired")},
        {QStringLiteral("shift_opening_employee_required"), screenKey("shiftMessageOpeningEmployeeRequired")},
        {QStringLiteral("shift_open_permission_required"), screenKey("shiftMessageOpenPermissionRequired")},
        {QStringLiteral("shift_close_permission_required"), screenKey("shiftMessageClosePermissionRequired")},
        {QStringLiteral("shift_open_response_incomplete"), screenKey("shiftMessageOpenResponseIncomplete")},
        {QStringLiteral("shift_opened_offline"), screenKey("shiftMessageOpenedOffline")},
        {QStringLiteral("shift_not_open"), screenKey("shiftMessageNotOpen")},
        {QStringLiteral("shift_closing_employee_required"), screenKey("shiftMessageClosingEmployeeRequired")},
        {QStringLiteral("shift_closed_offline"), screenKey("shiftMessageClosedOffline")},
        {QStringLiteral("shift_already_closed"), screenKey("shiftMessageAlreadyClosed")},
        {QStringLiteral("shift_operation_in_progress"), screenKey("shiftMessageOperationInProgress")},
        {QStringLiteral("shift_opened_successfully"), screenKey("shiftMessageOpenedSuccessfully")},
        {QStringLiteral("shift_closed_successfully"), screenKey("shiftMessageClosedSuccessfully")},
    };
    const QString language = QString::fromLatin1(arabic ? UiLanguage::arabic : UiLanguage::english);
    const auto it = keys.constFind(code);
    if (it == keys.constEnd()) return TranslationTable::screenText("shiftMessageFailed", language);
    return TranslationTable::screenText(*it, language);
}

} // namespace tpos
