#pragma once

#include "features/register/models/pos_mode.h"
#include "shared/ui/widgets/app_card.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QLabel;

namespace tpos {

class OfflineImageBytes;

// The picture part of a product tile: the product's picture (or, on a scanner register, a plain
// light area with a bag and no picture read at all), the badge 8 from the top-left corner, and a
// dark veil with a "blocked" sign when the tile takes no taps.
class ProductTileImage : public QWidget {
    Q_OBJECT
public:
    ProductTileImage(const QString& name, const std::optional<QString>& imageUrl, QWidget* badge, bool blocked,
                     bool plain, std::shared_ptr<OfflineImageBytes> images, QWidget* parent = nullptr);

    QWidget* picture() const { return _picture; }
    QWidget* badge() const { return _badge; }
    QWidget* veil() const { return _veil; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* _picture = nullptr;
    QPointer<QWidget> _badge;
    QWidget* _veil = nullptr;
};

// One cell of a product grid: the picture with its badge, the name (two lines at most, the whole
// name in a tooltip) and the price in the accent blue. Without a tap action the tile is shown
// blocked and ignores taps. `mode` is the register's selling mode: a scanner register shows no
// product pictures.
class ProductTile : public AppCard {
    Q_OBJECT
public:
    ProductTile(const QString& name, const QString& price, const std::optional<QString>& imageUrl,
                QWidget* badge, std::function<void()> onTap, PosMode mode,
                std::shared_ptr<OfflineImageBytes> images, QWidget* parent = nullptr);

    // False when the name already carries the price: the price text without "KWD" and "د.ك",
    // trimmed, is found in the name ("Water 0.250" priced 0.250 KWD).
    static bool showsPrice(const QString& name, const QString& price);

    bool isBlocked() const { return !isTappable(); }
    ProductTileImage* image() const { return _image; }
    QLabel* nameLabel() const { return _name; }
    QLabel* priceLabel() const { return _price; } // null when the price line is left out

private:
    ProductTileImage* _image = nullptr;
    QLabel* _name = nullptr;
    QLabel* _price = nullptr;
};

} // namespace tpos
