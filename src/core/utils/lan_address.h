#pragma once

#include "core/localization/translation_table.h"

#include <QString>
#include <cstring>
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
inline constexpr const char* nameInvalid = "lan_address_name_invalid";
inline constexpr const char* nameTooLong = "lan_address_name_too_long";
inline constexpr const char* portsDisagree = "lan_address_ports_disagree";
// Square brackets hold an IPv6 literal only: "[192.168.1.20]" or "[printer]" is refused, never read
// by the system (which would take "[010.0.0.1]" without its brackets for 8.0.0.1).
inline constexpr const char* bracketsHoldIpv6 = "lan_address_brackets_hold_ipv6";
inline constexpr const char* ipv6Invalid = "lan_address_ipv6_invalid";
// Refusals each page says in its own words ("not a valid address", "not a valid port").
inline constexpr const char* unreadable = "lan_address_unreadable";
inline constexpr const char* portInvalid = "lan_address_port_invalid";

// Whether `problem` is the refusal `code`. Codes are told apart by their text: a constant's address
// is not one across libraries, nor in a build that keeps every string literal apart (the sanitizers').
inline bool sameProblem(const char* problem, const char* code) {
    return problem && code && std::strcmp(problem, code) == 0;
}

// The text as typed, trimmed, with Arabic-Indic digits as ASCII digits and every character that
// stands for a full stop as a dot: the Arabic decimal and thousands separators (U+066B, U+066C) of
// an Arabic keyboard, and the ideographic, full-width and half-width full stops (U+3002, U+FF0E,
// U+FF61) of Chinese and Japanese input.
QString typedText(const QString& text);

struct HostReading {
    QString host;                    // the host to use: the plain address, or the name as given
    const char* problem = nullptr;   // one of the codes above; null when the host can be used
    std::optional<TableText> reason; // the refusal in words, when there is one
    bool ok() const { return problem == nullptr; }
    bool is(const char* code) const { return sameProblem(problem, code); }
};

// Reads a host (no scheme, port or path); full stops of other scripts are dots, as the system's
// name reader takes them. A text of digits and dots must be four numbers from 0 to 255; numbers
// written in hexadecimal are refused. A text in square brackets, or one with a colon, must be an
// IPv6 literal (eight groups of up to four hexadecimal digits, "::" for a run of zero groups, the
// last two groups possibly an IPv4 address read as above; no zone): it is used in its one written
// form, lower case with zeros compressed ("[FE80:0:0::1]" is "[fe80::1]"), its brackets kept.
// Anything else is a name, kept as it is when the network can look it up: Latin letters, digits,
// hyphens and underscores in parts of 1 to 63 characters joined by dots (a final dot allowed), no
// part starting or ending with a hyphen, 253 characters at most.
HostReading readHost(const QString& host);

// The host as two addresses are compared by, to tell whether they name one machine: an IPv4
// address in its plain decimal form, an IPv6 literal in its one written form in brackets, an IPv4
// address written as IPv6 ("[::ffff:192.168.1.20]") as that IPv4 address, a name in lower case
// without a final dot. A host readHost refuses is compared as its text in lower case.
QString sameMachineKey(const QString& host);

// Whether a host is written only with the characters an address is written with (ASCII letters,
// digits and "-._~"), or is a bracketed IPv6 literal. Anything else names no machine on the network,
// whatever readHost would say of it.
bool writtenPlainly(const QString& host);

// The host as a socket connects to it: an IPv6 literal without its brackets (the system looks a
// bracketed one up as a name, and finds none).
QString socketHost(const QString& host);

// The host to use; throws a validation AppException carrying the reason and its code.
QString hostToUse(const QString& host);

// The host and port of an authority ("user@host:port", "[v6]:port") as written: the host in lower
// case, what stands in brackets with its brackets (readHost says whether it is an IPv6 literal); an
// empty port is no port. None when the authority is malformed: a host, in brackets or not, with a
// character no address is written with (letters, digits and "-._~", and ":" in brackets), a port
// that is not all digits.
struct HostAndPort {
    QString host;
    std::optional<QString> portDigits;
};
std::optional<HostAndPort> splitAuthority(const QString& authority);

// The parts an address may hold besides its scheme, host, port and path, in the order they are
// written: "user@" or "user:password@" before the host, "?..." and "#..." after the path. A device on
// the shop's network is reached at its host and port (a payment bridge at its path too), so what
// such a part holds would be lost on the way: each page refuses an address that holds one.
enum class AddressPart { userPart, query, fragment };

// The part as it is written, "…@", "?…" or "#…", as a left-to-right island inside a sentence of
// either direction. A refusal names the part by it, never by what it holds (a password, a token).
QString partMark(AddressPart part);

// An address typed for a device, "[scheme://][user@]host[:port][/path][?query][#fragment]", read
// as typedText reads it, with the port field of the page beside it (empty, or absent on a page
// without one). A port typed with the host is the port; when the port field holds one too, the two
// must be the same number, or the address is refused with both named: a port typed is never
// dropped without a word. The path typed after the host is given to the caller as typed (a payment
// bridge's address has one). Whether a user part, a query or a fragment holds anything is given to
// the caller too, once the text is split into its parts (before its host is judged), and what they
// hold is not kept. A "@", "?" or "#" with nothing beside it holds nothing: an address ending in "?"
// loses nothing without it.
struct AddressReading {
    QString scheme;                // lower case; empty when none is typed
    QString host;                  // as readHost gives it; an IPv6 literal in its brackets
    std::optional<int> port;       // the port typed with the host, else the port field's; none without either
    QString path;                  // from the "/" after the host up to a query or fragment; empty when none
    bool holdsUserPart = false;    // something before the "@" of the host
    bool holdsQuery = false;       // something after the "?", up to a fragment
    bool holdsFragment = false;    // something after the "#"
    const char* problem = nullptr; // a code above; unreadable and portInvalid have no reason
    std::optional<TableText> reason;
    bool ok() const { return problem == nullptr; }
    bool is(const char* code) const { return sameProblem(problem, code); }
    // The first part that holds something, in the order they are written; none when none does.
    std::optional<AddressPart> heldPart() const;
};
AddressReading readAddress(const QString& typed, const QString& portField = {});

} // namespace LanAddress
} // namespace tpos
