#pragma once

#include <QByteArray>

// bcrypt ("$2a$", cost 10) through libxcrypt, as the real back-office stores staff PINs.
namespace BackofficePinHash {
QByteArray hash(const QByteArray& pin);
bool verify(const QByteArray& pin, const QByteArray& hash);
} // namespace BackofficePinHash
