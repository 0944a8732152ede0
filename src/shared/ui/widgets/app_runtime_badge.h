#pragma once

#include <qcorotask.h>

#include <QFrame>
#include <functional>

class QLabel;

namespace tpos {

// A small badge with the application's country ("الكويت" / "Kuwait") and version ("v1.2.3"), 36
// high with a grey border. The version is looked up once when the badge is created (by default the
// version the program was built with); "v—" shows while the lookup is pending, when it failed or
// when the version is blank.
class AppRuntimeBadge : public QFrame {
    Q_OBJECT
public:
    using VersionLookup = std::function<QCoro::Task<QString>()>;

    explicit AppRuntimeBadge(QWidget* parent = nullptr);
    AppRuntimeBadge(VersionLookup lookup, QWidget* parent);

    // "v" and the trimmed version, or "v—" when there is none.
    static QString versionText(const std::optional<QString>& version);

    QString country() const;
    QString versionLabel() const;

private:
    QLabel* _country = nullptr;
    QLabel* _version = nullptr;
};

} // namespace tpos
