#pragma once

// The encoding of calls and replies on the host's channels. Header-only: the host program and the
// module each compile it, so both sides read and write the same bytes.

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>
#include <QString>
#include <QVariant>

namespace tpos::method_codec {

// Values travel as QVariant in a fixed stream version: null, bool, integers, texts, byte arrays,
// lists and maps with text keys.
inline constexpr QDataStream::Version streamVersion = QDataStream::Qt_6_4;

struct MethodCall {
    QString method;
    QVariant arguments;
};

// A reply is a success with a value, an error (code, message, details), or "not implemented",
// which travels as an empty message.
struct MethodReply {
    enum class Kind { success, error, notImplemented };
    Kind kind = Kind::notImplemented;
    QVariant value; // success
    QString code;   // error
    QString message;
    QVariant details;
};

inline QByteArray encodeMethodCall(const QString& method, const QVariant& arguments) {
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(streamVersion);
    stream << method << arguments;
    return bytes;
}

// False when the message is not a readable call.
inline bool decodeMethodCall(const QByteArray& bytes, MethodCall* call) {
    QDataStream stream(bytes);
    stream.setVersion(streamVersion);
    stream >> call->method >> call->arguments;
    return stream.status() == QDataStream::Ok && stream.atEnd();
}

inline QByteArray encodeSuccess(const QVariant& value) {
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(streamVersion);
    stream << quint8(0) << value;
    return bytes;
}

inline QByteArray encodeError(const QString& code, const QString& message, const QVariant& details = {}) {
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(streamVersion);
    stream << quint8(1) << code << message << details;
    return bytes;
}

inline QByteArray encodeNotImplemented() {
    return {};
}

// An unreadable reply becomes an error with the code "MALFORMED_REPLY".
inline MethodReply decodeReply(const QByteArray& bytes) {
    MethodReply reply;
    if (bytes.isEmpty()) return reply;
    QDataStream stream(bytes);
    stream.setVersion(streamVersion);
    quint8 tag = 0xff;
    stream >> tag;
    if (tag == 0) {
        reply.kind = MethodReply::Kind::success;
        stream >> reply.value;
    } else if (tag == 1) {
        reply.kind = MethodReply::Kind::error;
        stream >> reply.code >> reply.message >> reply.details;
    }
    if (tag > 1 || stream.status() != QDataStream::Ok || !stream.atEnd()) {
        reply = MethodReply();
        reply.kind = MethodReply::Kind::error;
        reply.code = QStringLiteral("MALFORMED_REPLY");
        reply.message = QStringLiteral("The host's reply could not be read.");
    }
    return reply;
}

} // namespace tpos::method_codec
