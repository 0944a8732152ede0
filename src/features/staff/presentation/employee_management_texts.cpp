#include "features/staff/presentation/employee_management_texts.h"

#include "core/localization/translation_table.h"
#include "core/localization/ui_language.h"
#include "shared/ui/widgets/widget_language.h"

namespace tpos {

EmployeeManagementTexts EmployeeManagementTexts::of(const QWidget* context) {
    return EmployeeManagementTexts(WidgetLanguage::of(context));
}

bool EmployeeManagementTexts::isArabic() const {
    return _language == QLatin1String(UiLanguage::arabic);
}

QString EmployeeManagementTexts::text(const char* key) const {
    return TranslationTable::screenText(key, _language);
}

} // namespace tpos
