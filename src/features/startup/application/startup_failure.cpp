#include "features/startup/application/startup_failure.h"

#include "core/errors/app_exception.h"
#include "core/utils/json.h"

namespace tpos {

namespace {

// The failure's own text: an AppException's message, any other exception's what().
QString rawText(const std::exception_ptr& failure) {
    try {
        if (failure) std::rethrow_exception(failure);
    } catch (const AppException& error) {
        return error.message();
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
    }
    return QStringLiteral("unknown error");
}

} // namespace

StartupContextException::StartupContextException(QString arabicMessage, QString englishMessage)
    : _arabic(std::move(arabicMessage)), _english(std::move(englishMessage)), _what(toStdString(_english)) {}

bool StartupFailure::isAuthenticationError(const std::exception_ptr& failure) {
    try {
        if (failure) std::rethrow_exception(failure);
    } catch (const MissingLocalBootstrapException&) {
        return true;
    } catch (...) {
    }
    const QString text = rawText(failure).toLower();
    for (const QString& phrase :
         {QStringLiteral("401"), QStringLiteral("unauthorized"), QStringLiteral("يجب تسجيل الدخول"),
          QStringLiteral("authentication is required")}) {
        if (text.contains(phrase)) return true;
    }
    return false;
}

QString StartupFailure::localizedText(const std::exception_ptr& failure, bool arabic) {
    try {
        if (failure) std::rethrow_exception(failure);
    } catch (const StartupContextException& error) {
        return arabic ? error.arabicMessage() : error.englishMessage();
    } catch (...) {
    }
    return withoutPrefixes(rawText(failure));
}

QString StartupFailure::withoutPrefixes(QString text) {
    return withoutFirstOfEach(std::move(text), {"AppException: ", "Exception: "});
}

} // namespace tpos
