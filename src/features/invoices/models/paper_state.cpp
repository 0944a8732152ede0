#include "features/invoices/models/paper_state.h"

namespace tpos {

QString paperStateName(PaperState state) {
    switch (state) {
    case PaperState::printed: return QStringLiteral("printed");
    case PaperState::printsByItself: return QStringLiteral("prints_by_itself");
    case PaperState::printing: return QStringLiteral("printing");
    case PaperState::waitsForSomeone: return QStringLiteral("waits_for_someone");
    case PaperState::notSentRetrying: return QStringLiteral("not_sent_retrying");
    case PaperState::mayHavePrinted: return QStringLiteral("may_have_printed");
    case PaperState::cancelled: return QStringLiteral("cancelled");
    }
    return QStringLiteral("may_have_printed");
}

std::optional<PaperState> paperStateFromName(const QString& name) {
    const QString word = name.trimmed();
    for (const PaperState state :
         {PaperState::printed, PaperState::printsByItself, PaperState::printing, PaperState::waitsForSomeone,
          PaperState::notSentRetrying, PaperState::mayHavePrinted, PaperState::cancelled}) {
        if (paperStateName(state) == word) return state;
    }
    return std::nullopt;
}

} // namespace tpos
