#pragma once

#include "features/shift/application/shift_records.h"
#include "features/shift/models/shift_close_report.h"
#include "features/shift/models/shift_state.h"

#include <qcorotask.h>

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;

namespace tpos {

class AppButton;
class ShiftHistoryList;
class ShiftStatusController;
class ShiftTexts;

// "/shift": the active employee opens a shift with a counted opening float, or closes the open
// shift with the counted cash and optional notes; the shift history below. Open mode while no
// shift is open, close mode otherwise, decided anew on every change of the shift. After a close it
// leads to the shift's details; after an open to `returnTo` when one was given.
class ShiftCashPage : public QWidget {
    Q_OBJECT
public:
    struct Services {
        std::shared_ptr<ShiftStatusController> shift;
        std::shared_ptr<ShiftRecords> records;
    };

    ShiftCashPage(Services services, QString returnTo, QWidget* parent = nullptr);

    bool closeMode() const;
    bool isSubmitting() const { return _submitting; }
    // Submitting here, or an open or close of the shift still running from elsewhere.
    bool isBusy() const;
    int historyRevision() const { return _historyRevision; }
    std::optional<QString> amountError() const { return _amountError; }
    QString amountText() const;
    void setAmountText(const QString& text);
    void setNotesText(const QString& text);
    // Status panel and amount editor side by side from this width of the body.
    static constexpr int sideBySideFrom = 780;

    // Opens or closes the shift with the entered amount (the submit button runs it).
    QCoro::Task<> submit();

Q_SIGNALS:
    // The pre-close report of the shift finished loading (or failed).
    void reportSettled();
    // An open or close finished (successfully or not).
    void submitFinished();

private:
    enum class ReportState { none, loading, ready, failed };

    void rebuild();
    QWidget* buildHero(const ShiftTexts& texts, const ShiftState& shift);
    QWidget* buildEditor(const ShiftTexts& texts, bool close);
    QWidget* buildAmountRow(const ShiftTexts& texts, bool close, QWidget* editor);
    QWidget* buildQuickAmounts(const ShiftTexts& texts, bool close, QWidget* editor);
    void addClosingParts(const ShiftTexts& texts, QWidget* editor, QVBoxLayout* layout);
    QWidget* buildSummary(const ShiftTexts& texts);
    QWidget* buildSummaryTiles(const ShiftTexts& texts, const ShiftCloseReport& report, QWidget* box);
    QWidget* buildPaymentRow(const ShiftTexts& texts, const ShiftPaymentSummary& payment, QWidget* box);
    // The held orders still open, with the way to them; none when there are none (or unknown).
    QWidget* buildOpenOrdersNotice(const ShiftTexts& texts, QWidget* parent);
    QString openOrdersText(const ShiftTexts& texts) const;
    void ensureReport(const ShiftState& shift);
    void setAmountError(std::optional<QString> error);
    void setSubmitting(bool submitting);
    void applyBusy();

    Services _s;
    QString _returnTo;
    QString _openingText = QStringLiteral("0.000");
    QString _closingText = QStringLiteral("0.000");
    QString _notes;
    bool _submitting = false;
    int _historyRevision = 0;
    std::optional<QString> _amountError;
    std::optional<QString> _reportShiftId;
    ReportState _reportState = ReportState::none;
    std::optional<ShiftCloseReport> _report;
    std::optional<ShiftRecords::OpenOrders> _openOrders; // read with the report
    bool _builtClose = false;
    bool _built = false;

    QVBoxLayout* _top = nullptr;
    QPointer<QWidget> _modeArea;
    QPointer<QWidget> _heroHolder;
    QPointer<QLineEdit> _amount;
    QPointer<QLabel> _error;
    QPointer<QPlainTextEdit> _notesEdit;
    QPointer<AppButton> _submit;
    QPointer<QWidget> _summaryHolder;
    QList<QPointer<QWidget>> _chips;
    QPointer<QWidget> _keypad;
    ShiftHistoryList* _history = nullptr;
    class PosTopbar* _topbar = nullptr;
};

} // namespace tpos
