#include "features/shift/application/shift_messages.h"

#include <QHash>
#include <utility>

namespace tpos {

QString localizedShiftMessage(const QString& code, bool arabic) {
    // code -> {Arabic, English}
    static const QHash<QString, std::pair<QString, QString>> texts{
        {QStringLiteral("shift_already_open"),
         {QStringLiteral("هناك وردية مفتوحة بالفعل على هذا الصندوق."),
          QStringLiteral("A shift is already open on this register.")}},
        {QStringLiteral("shift_register_required"),
         {QStringLiteral("اختر صندوق نقطة البيع واربط الجهاز قبل فتح الوردية."),
          QStringLiteral("Select and link a POS register before opening a shift.")}},
        {QStringLiteral("shift_opening_employee_required"),
         {QStringLiteral("اختر الموظف المسؤول عن فتح الوردية أولاً."),
          QStringLiteral("Select the employee responsible for opening the shift first.")}},
        {QStringLiteral("shift_open_permission_required"),
         {QStringLiteral("هذا الموظف لا يملك صلاحية فتح الوردية."),
          QStringLiteral("This employee cannot open the shift.")}},
        {QStringLiteral("shift_close_permission_required"),
         {QStringLiteral("هذا الموظف لا يملك صلاحية إغلاق الوردية."),
          QStringLiteral("This employee cannot close the shift.")}},
        {QStringLiteral("shift_open_response_incomplete"),
         {QStringLiteral("تم استلام استجابة ناقصة عند فتح الوردية."),
          QStringLiteral("The server returned an incomplete response while opening the shift.")}},
        {QStringLiteral("shift_opened_offline"),
         {QStringLiteral("تم فتح الوردية محليًا وستتم مزامنتها عند عودة الاتصال."),
          QStringLiteral("The shift was opened locally and will sync when the connection returns.")}},
        {QStringLiteral("shift_not_open"),
         {QStringLiteral("لا توجد وردية مفتوحة لإغلاقها."),
          QStringLiteral("There is no open shift to close.")}},
        {QStringLiteral("shift_closing_employee_required"),
         {QStringLiteral("اختر الموظف المسؤول عن إغلاق الوردية أولاً."),
          QStringLiteral("Select the employee responsible for closing the shift first.")}},
        {QStringLiteral("shift_closed_offline"),
         {QStringLiteral("تم إغلاق الوردية محليًا وستتم مزامنتها عند عودة الاتصال."),
          QStringLiteral("The shift was closed locally and will sync when the connection returns.")}},
        {QStringLiteral("shift_already_closed"),
         {QStringLiteral("هذه الوردية مغلقة بالفعل على الخادم، وأُغلقت الآن على هذا الجهاز أيضًا."),
          QStringLiteral("This shift was already closed on the server; it is now closed on this device too.")}},
        {QStringLiteral("shift_operation_in_progress"),
         {QStringLiteral("هناك عملية وردية قيد التنفيذ. انتظر حتى تنتهي."),
          QStringLiteral("A shift operation is already in progress. Wait for it to finish.")}},
        {QStringLiteral("shift_opened_successfully"),
         {QStringLiteral("تم فتح الوردية بنجاح."), QStringLiteral("Shift opened successfully.")}},
        {QStringLiteral("shift_closed_successfully"),
         {QStringLiteral("تم إغلاق الوردية بنجاح."), QStringLiteral("Shift closed successfully.")}},
    };
    const auto it = texts.constFind(code);
    if (it == texts.constEnd()) {
        return arabic ? QStringLiteral("تعذر تنفيذ عملية الوردية.")
                      : QStringLiteral("The shift operation could not be completed.");
    }
    return arabic ? it->first : it->second;
}

} // namespace tpos
