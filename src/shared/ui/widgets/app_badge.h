#pragma once

#include "shared/ui/widgets/app_icons.h"

#include <QColor>
#include <QWidget>
#include <optional>

namespace tpos {

// A pill: the label (bold, small) and an optional icon in `color`, on the same colour at 12 %.
class AppBadge : public QWidget {
    Q_OBJECT
public:
    AppBadge(const QString& label, QColor color, std::optional<AppGlyph> icon = std::nullopt,
             QWidget* parent = nullptr);

    QString label() const { return _label; }
    QColor color() const { return _color; }
    std::optional<AppGlyph> icon() const { return _icon; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont labelFont() const;

    QString _label;
    QColor _color;
    std::optional<AppGlyph> _icon;
};

enum class SyncStatusTone {
    synced,  // green, cloud with a tick
    offline, // orange, crossed-out cloud
    syncing, // light blue, circular arrows
    failed,  // red, warning sign
};

// An AppBadge in the colour and with the icon of a synchronisation tone.
class SyncStatusBadge : public AppBadge {
    Q_OBJECT
public:
    SyncStatusBadge(const QString& label, SyncStatusTone tone, QWidget* parent = nullptr);
    static QColor colorOf(SyncStatusTone tone);
    static AppGlyph iconOf(SyncStatusTone tone);
    SyncStatusTone tone() const { return _tone; }

private:
    SyncStatusTone _tone;
};

} // namespace tpos
