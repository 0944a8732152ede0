#pragma once

#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace tpos {

// A printer connection address split into its parts, without fixing anything up. Addresses are
// typed by people and reported by the host, so parsing refuses what it cannot read exactly:
// control characters anywhere, blanks or stray characters before the path, a malformed scheme.
struct PrinterConnectionUri {
    QString scheme; // lower case; empty when the text has none
    bool hasAuthority = false;
    QString authority; // as written, between "//" and the path
    QString path;
    std::optional<QString> query; // without the "?"

    static std::optional<PrinterConnectionUri> parse(const QString& text);

    // The query's name/value pairs in their order, decoded: "+" is a blank, "%" and two hexadecimal
    // digits one byte (UTF-8), any other "%" stays as it is. Empty pieces are skipped.
    std::vector<std::pair<QString, QString>> queryParameters() const;
};

// The host and port of an authority ("user@host:port", "[v6]:port"). None when the authority is
// malformed: a character a host name cannot hold, or a port that is not all digits.
struct PrinterHostPort {
    QString host;                      // lower case, brackets of an IPv6 literal kept
    std::optional<QString> portDigits; // none when no port is written (an empty port counts as none)

    static std::optional<PrinterHostPort> fromAuthority(const QString& authority);
    // The port's value; none when it is absent or too long to be any port.
    std::optional<qint64> portValue() const;
};

// Decodes one query component as the host program does: "+" is a blank, "%" with two hexadecimal
// digits one byte, any other "%" kept; the bytes are read as UTF-8.
QString decodeQueryComponent(const QString& text);

// The one answer to "do these two addresses name one printer?": two addresses do exactly when their
// identities are equal. The print lanes, hidden printers and discovery's de-duplication all compare
// by it. A network printer is its scheme, the machine (LanAddress::sameMachineKey: "192.168.001.020"
// is 192.168.1.20, "[::ffff:192.168.1.20]" is 192.168.1.20, "[FE80:0:0::1]" is [fe80::1]) and its
// port (9100 when none is written). Never fails: an address it cannot read is compared as lower-case
// text.
QString printerConnectionIdentity(const QString& connectionUri, const QString& connectionType);
// An identity kept in a record (a hidden printer's) as printerConnectionIdentity gives it now: a
// record written earlier may hold a network printer's host as it was typed.
QString storedConnectionIdentity(const QString& identity);

// The codes of normalizeConnectionUri's refusals, by which a screen says them in its language.
namespace PrinterConnectionProblem {
inline constexpr const char* required = "printer_connection_required";
inline constexpr const char* hostInvalid = "printer_host_invalid";
inline constexpr const char* tcpRequired = "printer_tcp_required";
inline constexpr const char* portInvalid = "printer_port_invalid";
inline constexpr const char* bluetoothInvalid = "printer_bluetooth_address_invalid";
inline constexpr const char* kindUnsupported = "printer_kind_unsupported";
// A user part, a query or a fragment typed with a network printer's address: the printer is reached
// at its host and port alone, so what they hold would be lost. The reason names the part only.
inline constexpr const char* addressHoldsUserPart = "printer_address_holds_user_part";
inline constexpr const char* addressHoldsQuery = "printer_address_holds_query";
inline constexpr const char* addressHoldsFragment = "printer_address_holds_fragment";
} // namespace PrinterConnectionProblem

// The stored address for a connection text typed for a connection type ("network", "usb",
// "bluetooth"). A network address is read as LanAddress::readAddress reads it (Arabic digits and
// separators, zero-padded numbers in decimal, a port typed with the host; 9100 when none is) and
// stored as it will be used; a path typed after it plays no part, and one that holds a user part, a
// query or a fragment is refused. Fails with an AppException
// (validation) whose message is the Arabic text and whose code is one of PrinterConnectionProblem,
// or one of LanAddress's codes for numbers that make no address.
QString normalizeConnectionUri(const QString& connectionType, const QString& connectionText);

// Printers installed in Windows are addressed as "usb://windows?name=" + the percent-encoded UTF-8
// name; the host finds the name after the first "name=" up to the next "&".
QString installedPrinterUri(const QString& printerName);
// The installed printer's name, or the host's error text when the address names none.
struct InstalledPrinterName {
    std::optional<QString> name;
    QString error;
};
InstalledPrinterName installedPrinterName(const QString& connectionUri);

} // namespace tpos
