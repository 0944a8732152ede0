#pragma once

#include <qcorotask.h>

#include <QPixmap>
#include <QStackedWidget>
#include <memory>
#include <optional>

class QVariantAnimation;

namespace tpos {

class OfflineImageBytes;

// A product's picture from the offline image cache, covering its area: a shimmer while the bytes
// load, then the picture, or the generated placeholder when there is no usable address, no bytes,
// a failure or bytes that do not decode.
class OfflineProductImage : public QStackedWidget {
    Q_OBJECT
public:
    enum class Shown { loading, image, fallback };

    OfflineProductImage(QString name, std::optional<QString> imageUrl,
                        std::shared_ptr<OfflineImageBytes> images, QWidget* parent = nullptr);

    // False for none, a blank text, and "null" or "undefined" in any letter case.
    static bool hasUsableImageUrl(const std::optional<QString>& url);
    Shown shown() const { return _shown; }

private:
    QCoro::Task<> load(QString url);
    void showFallback();

    QString _name;
    std::shared_ptr<OfflineImageBytes> _images;
    Shown _shown = Shown::fallback;
};

// The loading placeholder: a light diagonal gradient whose middle stop sweeps back and forth.
class ShimmerBox : public QWidget {
    Q_OBJECT
public:
    explicit ShimmerBox(QWidget* parent = nullptr);
    bool isAnimating() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVariantAnimation* _animation = nullptr;
};

// A picture scaled to cover the widget, cut to its centre.
class CoverImage : public QWidget {
    Q_OBJECT
public:
    explicit CoverImage(QPixmap pixmap, QWidget* parent = nullptr)
        : QWidget(parent), _pixmap(std::move(pixmap)) {}
    const QPixmap& pixmap() const { return _pixmap; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap _pixmap;
};

} // namespace tpos
