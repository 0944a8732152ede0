void buildGate(QLabel* title) {
    title->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 800;"));
}
