#include "features/invoices/application/sale_checkout.h"

#include "core/errors/app_exception.h"
#include "core/localization/app_localizations.h"
#include "core/localization/translation_table.h"
#include "core/localization/ui_language.h"
#include "core/utils/json_read.h"
#include "features/cart/application/cart_controller.h"
#include "features/invoices/application/card_charger.h"
#include "features/invoices/application/paid_sale_finisher.h"
#include "features/invoices/application/pos_invoice_controller.h"
#include "features/invoices/application/post_sale_completion_service.h"
#include "features/payments/data/terminal_charge_repository.h"
#include "features/payments/models/manual_payment_labels.h"
#include "features/payments/models/payment_state_machine.h"
#include "features/register/models/pos_context_validation.h"

#include <QScopeGuard>
#include <QSet>
#include <stdexcept>

namespace tpos {

namespace {

struct Copy {
    bool arabic;
    // A row of the table's checkout block in the sale's language.
    QString language() const {
        return QString::fromLatin1(arabic ? UiLanguage::arabic : UiLanguage::english);
    }
    QString operator()(const char* key) const { return TranslationTable::screenText(key, language()); }
};

Fils filsOf(const QString& text) {
    const std::optional<Fils> fils = FilsMoney::parseKwd(text);
    return fils && *fils >= 1 ? *fils : 0;
}

QString mapId(const Json& map) {
    if (!map.is_object()) return {};
    return JsonRead::rawText(map, "id").value_or(QString());
}

QString mapName(const Json& map, bool arabic) {
    if (!map.is_object()) return {};
    if (auto own = JsonRead::text(map, {arabic ? "name_ar" : "name_en"})) return *own;
    return JsonRead::text(map, {"name", "name_ar", "name_en", "title"}).value_or(QString());
}

std::optional<QString> nonBlank(const QString& text) {
    if (text.trimmed().isEmpty()) return std::nullopt;
    return text;
}

// A line of any method but cash and "other" asks for the terminal linked to its method; only KNET and
// card can be linked to one (PosPaymentDevice), so a store's own method finds none.
bool chargedOnTerminal(const QString& method) {
    return method != PaymentMethodCode::cash && method != PaymentMethodCode::other;
}

// "KNET 7.500 KWD (T-1), Visa 5.000 KWD": what the cashier checks on the terminal, the amounts in
// the language's currency sign.
QString chargeList(const std::vector<PosPayment>& charges, const QString& languageCode) {
    QStringList parts;
    for (const PosPayment& charge : charges) {
        QString part = charge.label.value_or(charge.method) + QLatin1Char(' ') +
                       FilsMoney::formatKwd(charge.amountFils, languageCode);
        if (charge.terminalTransactionId)
            part += QStringLiteral(" (") + *charge.terminalTransactionId + QLatin1Char(')');
        parts << part;
    }
    return parts.join(QStringLiteral(", "));
}

PosPayment approvedLine(const PosPayment& line, const TerminalCharge& charge) {
    PosPayment approved = line;
    approved.manualPaymentLast4 =
        charge.last4 && !charge.last4->isEmpty() ? charge.last4 : line.manualPaymentLast4;
    approved.terminalDeviceId = charge.deviceId;
    approved.terminalTransactionId = charge.transactionId;
    approved.terminalApprovalCode = charge.approvalCode;
    approved.terminalProvider = charge.provider;
    approved.terminalStatus = paymentDeviceTransactionStatusName(PaymentDeviceTransactionStatus::approved);
    return approved;
}

const QString staleChargesCode = QStringLiteral("terminal_charge_mismatch");
const QString deviceUnreachableCode = QStringLiteral("payment_device_unreachable");

// Approved charges of the cart that the current payment would not use: paying on would charge
// those cards a second time. The charges travel in the details; the cashier's text is made in the
// dialog's language (`staleChargesText`).
[[noreturn]] void refuseStaleCharges(const std::vector<PosPayment>& stale) {
    Json charges = Json::array();
    for (const PosPayment& charge : stale) {
        Json entry = Json::object();
        entry["method"] = charge.method.toStdString();
        entry["amount_fils"] = charge.amountFils;
        if (charge.terminalTransactionId)
            entry["transaction_id"] = charge.terminalTransactionId->toStdString();
        charges.push_back(std::move(entry));
    }
    throw AppException(QStringLiteral("Approved terminal charges of this cart do not match the payment: ") +
                           chargeList(stale, QString::fromLatin1(UiLanguage::english)),
                       AppExceptionType::conflict, std::nullopt, staleChargesCode,
                       Json{{"charges", charges}});
}

// The method's name as the payment dialog shows it, in the dialog's language.
QString chargeMethodName(const std::optional<PosBootstrap>& context, const QString& code, bool arabic) {
    for (const PosPaymentMethod& method : SaleCheckout::listedMethods(context)) {
        if (method.code != code) continue;
        const QString name = arabic ? method.nameAr : method.nameEn;
        if (!name.trimmed().isEmpty()) return name;
    }
    return PaymentMethods::nameOf(code, arabic ? QStringLiteral("ar") : QStringLiteral("en"));
}

QString staleChargesText(const AppException& error, const Copy& copy,
                         const std::optional<PosBootstrap>& context) {
    std::vector<PosPayment> stale;
    const Json details = error.details().value_or(Json::object());
    const auto charges = details.find("charges");
    if (charges != details.end() && charges->is_array()) {
        for (const Json& entry : *charges) {
            PosPayment charge;
            charge.method = JsonRead::text(entry, {"method"}).value_or(QString());
            charge.amountFils = entry.value("amount_fils", Fils{0});
            charge.terminalTransactionId = JsonRead::text(entry, {"transaction_id"});
            charge.label = chargeMethodName(context, charge.method, copy.arabic);
            stale.push_back(std::move(charge));
        }
    }
    return copy(screenKey("checkoutStaleChargesLead")) + chargeList(stale, copy.language()) +
           copy(screenKey("checkoutStaleChargesAdvice"));
}

bool isCheckoutRefusal(const AppException& error) {
    switch (error.type()) {
    case AppExceptionType::validation:
    case AppExceptionType::conflict:
    case AppExceptionType::forbidden: return true;
    default: return false;
    }
}

QString savingFailure(std::exception_ptr failure, const Copy& copy,
                      const std::optional<PosBootstrap>& context) {
    try {
        std::rethrow_exception(failure);
    } catch (const PaymentDeviceException& error) {
        if (error.code() == deviceUnreachableCode) {
            return copy(screenKey("checkoutDeviceUnreachable"));
        }
        const QString said = error.text() ? error.text()->in(copy.language()) : error.message();
        // An Arabic sale shows the device's words as they came (the bridge's own, or its refusal's
        // Arabic); an English one names the device first, or asks for a check when the result is
        // uncertain.
        if (copy.arabic) return said;
        if (error.uncertain()) return copy(screenKey("checkoutDeviceUncertain"));
        return TableText{screenKey("checkoutDeviceFailed"), {{"{reason}", said}}}.in(copy.language());
    } catch (const AppException& error) {
        if (error.code() == staleChargesCode) return staleChargesText(error, copy, context);
        if (error.code() == QStringLiteral("insufficient_local_stock")) {
            return copy(screenKey("checkoutInsufficientStock"));
        }
        // A sale refused by its checks (an incomplete context, an order already paid, a total that
        // does not add up) says what it is: nothing failed to save.
        if (isCheckoutRefusal(error)) return errorDisplayText(error, copy.language());
        return copy(screenKey("checkoutLocalSaveFailed")) + errorDisplayText(error, copy.language());
    } catch (const std::exception& error) {
        return copy(screenKey("checkoutLocalSaveFailed")) + errorDisplayText(error);
    } catch (...) {
        return copy(screenKey("checkoutLocalSaveFailed"));
    }
}

} // namespace

SaleCheckout::SaleCheckout(Services services) : _services(std::move(services)) {
    if (!_services.cart || !_services.invoices || !_services.cards || !_services.charges ||
        !_services.finisher || !_services.order || !_services.registerContext || !_services.activeEmployee) {
        throw std::invalid_argument("SaleCheckout needs its services");
    }
}

std::vector<PosPaymentMethod> SaleCheckout::listedMethods(const std::optional<PosBootstrap>& context) {
    std::vector<PosPaymentMethod> listed =
        PosPaymentMethod::listOf(context ? context->paymentMethods : Json());
    std::erase_if(listed, [](const PosPaymentMethod& method) { return !method.isActive; });
    if (listed.empty()) return PosPaymentMethod::systemFallback();
    return listed;
}

std::vector<PaymentAllocation> SaleCheckout::tenderLines(const std::vector<PosPaymentMethod>& methods,
                                                         const TenderEntry& entry, Fils total, bool arabic) {
    QHash<QString, const PosPaymentMethod*> byCode;
    for (const PosPaymentMethod& method : methods)
        byCode.insert(method.code, &method);
    const bool single = entry.selected.size() == 1;
    std::vector<PaymentAllocation> lines;
    for (const QString& code : entry.selected) {
        const PosPaymentMethod* method = byCode.value(code);
        if (!method) continue;
        PaymentAllocation line;
        line.method = code;
        line.label = arabic ? method->nameAr : method->nameEn;
        line.amount = single ? total : filsOf(entry.amountTexts.value(code));
        if (code == PaymentMethodCode::cash) {
            if (!single)
                line.cashReceived = filsOf(entry.amountTexts.value(code));
            else if (entry.cashReceivedText.trimmed().isEmpty())
                line.cashReceived = total;
            else
                line.cashReceived = filsOf(entry.cashReceivedText);
        } else {
            line.last4 = entry.last4Text;
            line.note = entry.noteText;
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

QString SaleCheckout::paymentError(const std::exception& error, const QString& languageCode) {
    const Copy copy{languageCode == QLatin1String("ar")};
    const auto* refused = dynamic_cast<const PaymentValidationException*>(&error);
    if (!refused) return errorDisplayText(error);
    const AppLocalizations texts(languageCode);
    const QString& code = refused->code();
    // The cart has lines (the dialog offers no confirmation without): a total this low can only be
    // a discount that took all of it, which the cashier can lower.
    if (code == QLatin1String("invalid_invoice_total")) {
        // The amount as every amount reads; kept left to right inside an Arabic sentence.
        const QString zero = FilsMoney::formatKwd(0, languageCode);
        return texts.t(QStringLiteral("zeroTotalSale"))
            .replace(QLatin1String("{amount}"), copy.arabic ? QChar(0x2066) + zero + QChar(0x2069) : zero);
    }
    if (code == QLatin1String("payment_method_required"))
        return copy(screenKey("checkoutPaymentMethodRequired"));
    if (code == QLatin1String("invalid_split_amount") || code == QLatin1String("split_total_mismatch")) {
        return copy(screenKey("checkoutSplitMismatch"));
    }
    if (code == QLatin1String("manual_payment_last4_invalid"))
        return ManualPaymentLabels::invalidLast4(texts);
    if (code == QLatin1String("cash_received_less_than_total"))
        return texts.t(QStringLiteral("cashReceivedLessThanAmountError"));
    return code;
}

std::optional<SaleCheckout::TenderRefusal>
SaleCheckout::tenderRefusal(const std::vector<PaymentAllocation>& lines, Fils total,
                            const QString& languageCode) {
    try {
        PaymentStateMachine::multiple(lines, total);
        return std::nullopt;
    } catch (const PaymentValidationException& error) {
        TenderRefusal refusal{error.code(), QString(), paymentError(error, languageCode)};
        // A split with an amount left empty (or unreadable): that amount is the reason, whatever the
        // others add up to.
        if (error.code() == QLatin1String("invalid_split_amount") && lines.size() > 1) {
            for (const PaymentAllocation& line : lines) {
                if (line.amount >= 1) continue;
                refusal.method = line.method;
                const QString name = line.label.value_or(line.method).trimmed();
                refusal.message = TableText{screenKey("checkoutSplitAmountMissing"),
                                            {{"{method}", name.isEmpty() ? line.method : name}}}
                                      .in(languageCode);
                break;
            }
        }
        return refusal;
    } catch (const std::exception& error) {
        return TenderRefusal{QString(), QString(), paymentError(error, languageCode)};
    }
}

QCoro::Task<SaleCheckoutResult> SaleCheckout::submit(TenderEntry entry, QString languageCode) {
    const std::vector<PaymentAllocation> lines =
        tenderLines(listedMethods(_services.registerContext()), entry, _services.cart->state().totalFils(),
                    languageCode == QLatin1String("ar"));
    return submitLines(lines, std::move(languageCode));
}

QCoro::Task<SaleCheckoutResult> SaleCheckout::submitLines(std::vector<PaymentAllocation> lines,
                                                          QString languageCode) {
    SaleCheckoutResult result;
    if (_submitting) co_return result;
    const Copy copy{languageCode == QLatin1String("ar")};
    const Cart cart = _services.cart->state();
    const std::optional<PosBootstrap> context = _services.registerContext();
    const SaleShift shift = _services.shift ? _services.shift() : SaleShift{};
    const std::optional<Employee> employee = _services.activeEmployee();
    if (!context) co_return result;

    result.kind = SaleCheckoutResult::Kind::refused;
    const PosContextValidation validation = contextValidation(*context);
    if (!validation.isValid()) {
        result.message = copy.arabic ? validation.arabicMessage() : validation.englishMessage();
        co_return result;
    }
    if (!employee) {
        result.message = copy(screenKey("checkoutEmployeeRequired"));
        co_return result;
    }
    if (shift.closing) {
        result.message = copy(screenKey("checkoutShiftClosing"));
        co_return result;
    }
    if (!shift.allowsSale(context->offlineSettings.requireShift)) {
        result.message = AppLocalizations(languageCode).shiftRequired();
        co_return result;
    }
    const Fils total = cart.totalFils();
    if (const std::optional<TenderRefusal> refusal = tenderRefusal(lines, total, languageCode)) {
        result.message = refusal->message;
        co_return result;
    }
    const PaymentCapture capture = PaymentStateMachine::multiple(lines, total);

    _submitting = true;
    const auto release = qScopeGuard([this] { _submitting = false; });

    const QString session = cart.sessionId.value_or(QString()).trimmed();
    const SaleOrderDetails order = _services.order->saleOrder();
    OfflineSaleRequest request;
    request.cashierId = employee->id;
    request.cashierName = employee->name;
    request.storeId = mapId(context->store);
    request.storeName = nonBlank(mapName(context->store, copy.arabic));
    request.merchantId = mapId(context->merchant);
    request.shiftId = shift.shiftId.value_or(QString());
    request.registerId = context->posRegister.id;
    request.registerName = context->posRegister.name ? context->posRegister.name : context->posRegister.code;
    request.deviceId = context->device.id;
    request.posMode = context->posMode;
    request.paymentMethod = capture.method;
    request.payments = capture.payments;
    request.paidAmountFils = capture.paidTotal;
    request.manualPaymentLast4 = capture.manualLast4;
    request.manualPaymentNote = capture.manualNote;
    request.customerName = nonBlank(order.customerName);
    request.customerPhone = nonBlank(order.customerPhone);
    request.customerAddress = nonBlank(order.customerAddress);
    request.customerCivilId = nonBlank(order.customerCivilId);
    request.tableNumber = nonBlank(order.tableNumber);
    // Only the restaurant screen serves tables and deliveries; a sale on the retail screen (every
    // other selling mode) is a counter sale, taken away.
    request.serviceType = context->posMode == PosMode::restaurantCafe
                              ? serviceTypeName(order.serviceType)
                              : serviceTypeName(ServiceType::takeaway);
    request.deliveryFeeFils = cart.deliveryFeeFils;

    std::exception_ptr failure;
    bool committed = false;
    try {
        // Everything the commit checks, before any card is charged.
        auto checking = _services.invoices->checkSale(cart, request);
        const bool resumes = co_await std::move(checking);
        if (!resumes) {
            auto charging = chargeLinkedLines(capture, session, context->device.id, context->posRegister.id);
            const PaymentCapture charged = co_await std::move(charging);
            request.payments = charged.payments;
            request.manualPaymentLast4 = charged.manualLast4;
        }
        auto commit = _services.invoices->createOffline(cart, request);
        const PosInvoice invoice = co_await std::move(commit);
        committed = true;
        result.invoice = invoice;
        // The step after the commit that start-up runs too: paper, cart, acknowledgement.
        PaidSale sale;
        sale.invoice = invoice;
        sale.cartSessionId = session;
        // An order the kitchen has had before (print and hold) sends it only what it has not had.
        sale.kitchen = PostSaleCompletionService::owedToTheKitchen(cart);
        std::shared_ptr<CartController> carts = _services.cart;
        sale.clearCart = [carts] { return carts->clear(); };
        auto finishing = _services.finisher->finish(std::move(sale), PaidSaleFinisher::Road::payKey);
        const FinishedSale finished = co_await std::move(finishing);
        const PostSaleCompletionResult& after = finished.paper;
        _services.order->clearAfterSale();
        result.kind = SaleCheckoutResult::Kind::saved;
        result.issues = after.issues;
        result.followUp = after.hasIssues();
        result.message = after.hasIssues() ? copy(screenKey("checkoutSavedWithFollowUp")) +
                                                 after.issues.join(QStringLiteral(", "))
                                           : copy(screenKey("checkoutSaved"));
        co_return result;
    } catch (...) {
        failure = std::current_exception();
    }

    result.kind = SaleCheckoutResult::Kind::failed;
    result.message = savingFailure(failure, copy, context);
    if (!committed && !session.isEmpty()) {
        // Cards the terminal took for this cart: the cashier must know before doing anything else.
        try {
            auto reading = approvedWithoutInvoice(session);
            result.approvedCharges = co_await std::move(reading);
            for (PosPayment& charge : result.approvedCharges) {
                charge.label = chargeMethodName(context, charge.method, copy.arabic);
                for (const PosPayment& line : capture.payments) {
                    if (line.method == charge.method && line.label) charge.label = line.label;
                }
            }
        } catch (const std::exception&) {
            // The failure above is what the cashier sees; the records stay for the next attempt.
        }
        if (!result.approvedCharges.empty()) {
            result.message += QLatin1Char('\n') + copy(screenKey("checkoutApprovedChargesLead")) +
                              chargeList(result.approvedCharges, copy.language()) +
                              copy(screenKey("checkoutApprovedChargesAdvice"));
        }
    }
    co_return result;
}

QCoro::Task<PaymentCapture> SaleCheckout::chargeLinkedLines(PaymentCapture capture, QString session,
                                                            QString deviceId, QString registerId) {
    struct Linked {
        std::size_t index;
        PosPaymentDevice device;
    };
    std::vector<Linked> linked;
    for (std::size_t i = 0; i < capture.payments.size(); ++i) {
        const PosPayment& line = capture.payments[i];
        if (!chargedOnTerminal(line.method)) continue;
        auto finding = _services.cards->terminalFor(line.method);
        const std::optional<PosPaymentDevice> device = co_await std::move(finding);
        if (!device) continue;
        if (session.isEmpty()) throw PaymentDeviceException::cartSessionRequired();
        linked.push_back(Linked{i, *device});
    }
    if (session.isEmpty()) co_return capture; // no line is linked, or the loop above refused

    // Approved charges of this cart that this payment would leave out block it, also a payment with
    // no linked line (cash after a card was taken): the card would pay for the order a second time.
    auto reading = _services.charges->ofSession(session);
    const std::vector<TerminalCharge> recorded = co_await std::move(reading);
    QSet<QString> keys;
    for (const Linked& link : linked) {
        const PosPayment& line = capture.payments[link.index];
        keys.insert(
            TerminalCharge::lineKey(session, line.method, line.amountFils, static_cast<int>(link.index) + 1));
    }
    std::vector<PosPayment> stale;
    for (const TerminalCharge& charge : recorded) {
        if (charge.status != TerminalCharge::Status::approved || keys.contains(charge.lineKey())) continue;
        PosPayment payment;
        payment.method = charge.method;
        payment.amountFils = charge.amountFils;
        payment.terminalTransactionId = charge.transactionId;
        stale.push_back(std::move(payment));
    }
    if (!stale.empty()) refuseStaleCharges(stale);
    if (linked.empty()) co_return capture;

    for (const Linked& link : linked) {
        PosPayment& line = capture.payments[link.index];
        const int position = static_cast<int>(link.index) + 1;
        const QString key = TerminalCharge::lineKey(session, line.method, line.amountFils, position);
        TerminalCharge charge;
        charge.cartSessionId = session;
        charge.position = position;
        charge.method = line.method;
        charge.amountFils = line.amountFils;
        for (const TerminalCharge& earlier : recorded) {
            if (earlier.lineKey() == key) charge = earlier;
        }
        if (charge.status == TerminalCharge::Status::approved) {
            line = approvedLine(line, charge); // taken before: never charged twice
            continue;
        }
        // A refused attempt took nothing: the next one is a new charge with a key of its own. A
        // pending one may have charged the card: its key is asked again and the terminal answers
        // with that first outcome.
        if (charge.status == TerminalCharge::Status::refused) ++charge.attempt;
        charge.status = TerminalCharge::Status::pending;
        charge.deviceId = link.device.id;
        charge.transactionId.reset();
        charge.approvalCode.reset();
        charge.last4.reset();
        charge.provider.reset();
        auto recording = _services.charges->save(charge);
        co_await std::move(recording);

        PaymentDeviceChargeRequest request;
        request.amountFils = line.amountFils;
        request.device = link.device;
        request.idempotencyKey = charge.idempotencyKey();
        request.paymentMethod = line.method;
        request.posDeviceId = deviceId;
        request.registerId = registerId;
        std::optional<PaymentDeviceTransactionResult> result;
        std::exception_ptr refusal;
        try {
            auto charging = _services.cards->charge(std::move(request));
            result = co_await std::move(charging);
        } catch (const PaymentDeviceException& error) {
            if (error.uncertain()) throw;
            refusal = std::current_exception();
        }
        if (refusal) {
            charge.status = TerminalCharge::Status::refused;
            auto refusing = _services.charges->save(charge);
            co_await std::move(refusing);
            std::rethrow_exception(refusal);
        }
        charge.status = TerminalCharge::Status::approved;
        charge.deviceId = result->deviceId.isEmpty() ? link.device.id : result->deviceId;
        charge.transactionId = result->transactionId;
        charge.approvalCode = result->approvalCode;
        charge.last4 = result->last4;
        charge.provider = result->provider;
        // Durable before anything else happens: a stop from here on keeps the charge, and the
        // next confirmation uses it instead of charging again.
        auto approving = _services.charges->save(charge);
        co_await std::move(approving);
        line = approvedLine(line, charge);
    }
    capture.manualLast4.reset();
    for (const PosPayment& line : capture.payments) {
        if (line.manualPaymentLast4 && !line.manualPaymentLast4->isEmpty()) {
            capture.manualLast4 = line.manualPaymentLast4;
            break;
        }
    }
    co_return capture;
}

QCoro::Task<std::vector<PosPayment>> SaleCheckout::approvedWithoutInvoice(QString session) {
    auto reading = _services.charges->ofSession(session);
    const std::vector<TerminalCharge> recorded = co_await std::move(reading);
    std::vector<PosPayment> approved;
    for (const TerminalCharge& charge : recorded) {
        if (charge.status != TerminalCharge::Status::approved) continue;
        PosPayment payment;
        payment.method = charge.method;
        payment.amountFils = charge.amountFils;
        payment.terminalTransactionId = charge.transactionId;
        payment.terminalDeviceId = charge.deviceId;
        approved.push_back(std::move(payment));
    }
    co_return approved;
}

} // namespace tpos
