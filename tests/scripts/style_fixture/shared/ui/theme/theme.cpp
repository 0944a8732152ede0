// The theme is where the looks are written.
QString themeRules() {
    return QStringLiteral("QWidget[surface=\"card\"] { background: #FFFFFF; font-size: 12px; }");
}
