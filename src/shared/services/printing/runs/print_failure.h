#pragma once

#include "core/utils/json.h"
#include "shared/services/printing/runs/local_print_job.h"

#include <QString>
#include <exception>
#include <optional>
#include <span>

namespace tpos {

// Why an attempt to print a job failed, as the job stores it: a code in "last_error" and the values
// its sentence names in "last_error_values" (the connection kind, the host as written, the words of
// the system or of the host program). A screen says it in its own language by its code
// (PrintJobTexts); the codes stay on disk as they are. The print path's exceptions carry it in their
// details (`details`), and `of` reads it back from any exception.
struct PrintFailure {
    // A job left printing when the terminal stopped (or found so by "Print stuck").
    static constexpr const char* cutOff = "print_result_unknown_after_restart";
    // The job itself: what it was made with. The host refusals are LanAddress's codes ({host}).
    static constexpr const char* noPrinter = "print_no_printer";
    static constexpr const char* addressInvalid = "print_address_invalid";
    static constexpr const char* hostMissing = "print_host_missing";
    static constexpr const char* portInvalid = "print_port_invalid";
    static constexpr const char* connectionUnsupported = "print_connection_unsupported"; // {scheme}
    // A network printer: no connection, or one that ended before the printer took the whole job.
    static constexpr const char* connectTimedOut = "print_connect_timed_out";
    static constexpr const char* refused = "print_connection_refused";
    static constexpr const char* unreachable = "print_unreachable";
    static constexpr const char* closed = "print_connection_closed";
    static constexpr const char* connectionFailed = "print_connection_failed"; // {detail}: the system's words
    static constexpr const char* tookNothing = "print_took_nothing";
    static constexpr const char* stoppedTaking = "print_stopped_taking";
    // A printer installed on this computer, through the host program.
    static constexpr const char* noAnswer = "print_no_answer";
    static constexpr const char* hostProgramMissing = "print_host_program_missing";
    static constexpr const char* hostProgramFailed = "print_host_program_failed"; // {detail}: its words
    // Anything else (a store that failed while the job was made ready, say); {detail}: its text.
    static constexpr const char* other = "print_failed";

    QString code;
    // Texts by the names of the sentence's fields; stored and read back at most 300 characters
    // each, as the failure's text is.
    Json values = Json::object();

    // Every code the print path stores, in the order above.
    static std::span<const char* const> codes();

    // The failure an exception of the print path carries; a failure that names none is `other`
    // with the exception's text (`safeText`).
    static PrintFailure of(const std::exception& error);
    // A text as a value of a stored failure: without a leading "SomethingException: ", at most 300
    // characters.
    static QString safeText(const QString& text);
    // The details of an AppException that carries this failure.
    Json details() const;

    // The job's stored failure; none when it holds none. A text stored before failures were stored
    // as codes (the print path's own English, or a refusal in the table's words) reads as its code.
    // Its values are cut as `storeIn` cuts them, whoever wrote the record.
    static std::optional<PrintFailure> ofJob(const LocalPrintJob& job);
    // Writes it into the job ("last_error", "last_error_values").
    void storeIn(LocalPrintJob& job) const;
    // Leaves the job without a failure.
    static void clearFrom(LocalPrintJob& job);

    friend bool operator==(const PrintFailure&, const PrintFailure&) = default;
};

} // namespace tpos
