#include "backoffice_refusals.h"

#include <array>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

struct BackofficeRefusalRow {
    const char* code;
    const char* english;
    const char* arabic;
};

// Code, English, Arabic.
constexpr std::array backofficeRefusalRows = std::to_array<BackofficeRefusalRow>({
    {"invalid_credentials", "The phone number or password is not correct.",
     "رقم الهاتف أو كلمة المرور غير صحيحة."},
    {"account_password_invalid", "The account password is not correct.", "كلمة سر الحساب غير صحيحة."},
    {"pos_context_incomplete", "The device is not linked to a register.", "الجهاز غير مرتبط بنقطة بيع."},
    {"register_not_found", "The register was not found.", "نقطة البيع غير موجودة."},
    {"shift_already_open", "A shift is already open on this register.", "يوجد وردية مفتوحة على نقطة البيع."},
    {"shift_not_found", "The shift was not found.", "الوردية غير موجودة."},
    {"shift_not_open", "The shift is already closed.", "الوردية مغلقة بالفعل."},
    {"product_not_found", "No product has this barcode.", "لا يوجد منتج بهذا الباركود."},
    {"coupon_invalid", "The coupon is not valid.", "الكوبون غير صالح."},
    {"staff_not_found", "The employee was not found.", "الموظف غير موجود."},
    {"too_many_attempts", "Too many attempts. Try again later.", "محاولات كثيرة. حاول لاحقاً."},
    {"invalid_pin", "The PIN is not correct.", "رمز PIN غير صحيح."},
    {"order_not_found", "The order was not found.", "الطلب غير موجود."},
});

const BackofficeRefusalRow* backofficeRefusalRow(const char* code) {
    for (const BackofficeRefusalRow& row : backofficeRefusalRows)
        if (std::strcmp(row.code, code) == 0) return &row;
    return nullptr;
}

} // namespace

namespace BackofficeRefusals {

QString text(const char* code, const QByteArray& acceptLanguage) {
    const BackofficeRefusalRow* row = backofficeRefusalRow(code);
    if (!row) throw std::logic_error(std::string("no refusal text for ") + code);
    const bool english = acceptLanguage.trimmed().toLower().startsWith("en");
    return QString::fromUtf8(english ? row->english : row->arabic);
}

bool known(const char* code) {
    const BackofficeRefusalRow* row = backofficeRefusalRow(code);
    return row && *row->english && *row->arabic;
}

} // namespace BackofficeRefusals
