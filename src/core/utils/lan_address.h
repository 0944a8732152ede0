#pragma once

#include "core/localization/translation_table.h"

#include <QString>
#include <optional>

namespace tpos {

// How the terminal reads an address typed for a device on the shop's network (a printer, a payment
// terminal). Zero-padded numbers are a common way to write a LAN address ("192.168.001.020"), and
// the system's readers take such a number for octal: the bytes would go to another machine. So an
// address made of numbers is read here, every number in decimal, and the text that is used and
// stored is the plain form ("192.168.1.20"). What cannot be read that way is refused with its
// reason, never passed on for the system to guess at.
namespace LanAddress {

// The codes of the refusals (AppException::code), beside the callers' own codes.
inline constexpr const char* octetOutOfRange = "lan_address_octet_out_of_range";
inline constexpr const char* notFourNumbers = "lan_address_not_four_numbers";
inline constexpr const char* notDecimal = "lan_address_not_decimal";

// The text as typed, trimmed, with Arabic-Indic digits as ASCII digits and the Arabic decimal and
// thousands separators (U+066B, U+066C) as the dots they stand for on an Arabic keyboard.
QString typedText(const QString& text);

struct HostReading {
    QString host;                    // the host to use: the plain address, or the name as given
    const char* problem = nullptr;   // one of the codes above; null when the host can be used
    std::optional<TableText> reason; // the refusal in words, when there is one
    bool ok() const { return problem == nullptr; }
};

// Reads a host (no scheme, port or path). A text of digits and dots must be four numbers from 0 to
// 255; numbers written in hexadecimal are refused; a bracketed IPv6 literal and a name are kept
// as they are.
HostReading readHost(const QString& host);

// The host to use; throws a validation AppException carrying the reason and its code.
QString hostToUse(const QString& host);

} // namespace LanAddress
} // namespace tpos
