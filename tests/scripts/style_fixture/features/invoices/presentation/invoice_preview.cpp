QString receiptLine() {
    return QStringLiteral("font-size: 11px; font-weight: 700; color: #1C1C1E;");
}

void paperLine(QLabel* line) {
    line->setStyleSheet(receiptLine());
}
