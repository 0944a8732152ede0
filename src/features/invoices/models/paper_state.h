#pragma once

#include <QString>
#include <optional>

namespace tpos {

// Where the paper of one print job stands, as a person is told it: one state read from the job as it
// is stored (PrintRun::paperStateOf), never guessed from what was asked for. Stored by name.
enum class PaperState {
    printed,         // the printer acknowledged every byte of it
    printsByItself,  // waits in the queue, and the queue's worker prints it
    printing,        // a run of this terminal is sending it now
    waitsForSomeone, // nothing prints it by itself: receipts printed only when asked ("auto_print"
                     // off), or a job with no printer to print on; a person prints it (a reprint)
    notSentRetrying, // an attempt failed before any of it reached the printer: nothing printed, and
                     // the queue's worker tries again by itself
    mayHavePrinted,  // the printer took part of it, or a stop cut it off: only the paper tells, and
                     // it prints again only once a person has looked and confirmed
    cancelled,       // cancelled: it never prints
};

// "printed", "prints_by_itself", "printing", "waits_for_someone", "not_sent_retrying",
// "may_have_printed", "cancelled".
QString paperStateName(PaperState state);
// The state of a stored name (trimmed); none for any other text.
std::optional<PaperState> paperStateFromName(const QString& name);

} // namespace tpos
