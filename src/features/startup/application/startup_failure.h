#pragma once

#include <QString>
#include <exception>

namespace tpos {

// The stored register context was read but does not name a store, a device and a register. Keeps
// both texts of the failed check: the screen shows the one of its language.
class StartupContextException : public std::exception {
public:
    StartupContextException(QString arabicMessage, QString englishMessage);

    const QString& arabicMessage() const { return _arabic; }
    const QString& englishMessage() const { return _english; }
    const char* what() const noexcept override { return _what.c_str(); }

private:
    QString _arabic;
    QString _english;
    std::string _what;
};

// No usable register context is stored on this terminal: it cannot start without signing in again.
class MissingLocalBootstrapException : public std::exception {
public:
    const char* what() const noexcept override { return "Local POS store data is missing"; }
};

// How the start-up screen reads a failure.
class StartupFailure {
public:
    // True when the failure means the store account's session is no longer usable: no local context,
    // or a text that speaks of a missing or refused sign-in.
    static bool isAuthenticationError(const std::exception_ptr& failure);
    // What the screen shows: the context check's text in the screen's language, else the failure's
    // text without its class-name prefix.
    static QString localizedText(const std::exception_ptr& failure, bool arabic);
    // A failure's text with the first "AppException: " and then the first "Exception: " removed.
    static QString withoutPrefixes(QString text);
};

} // namespace tpos
