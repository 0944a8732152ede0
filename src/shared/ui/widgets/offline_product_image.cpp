#include "shared/ui/widgets/offline_product_image.h"

#include "core/offline/offline_image_cache.h"
#include "core/utils/detached_task.h"
#include "shared/ui/widgets/product_image_fallback.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QVariantAnimation>

namespace tpos {

OfflineProductImage::OfflineProductImage(QString name, std::optional<QString> imageUrl,
                                         std::shared_ptr<OfflineImageBytes> images, QWidget* parent)
    : QStackedWidget(parent), _name(std::move(name)), _images(std::move(images)) {
    if (!hasUsableImageUrl(imageUrl) || !_images) {
        showFallback();
        return;
    }
    _shown = Shown::loading;
    setCurrentIndex(addWidget(new ShimmerBox(this)));
    const QString url = imageUrl->trimmed();
    QPointer<OfflineProductImage> self(this);
    runDetached(QStringLiteral("product_image.load"), [self, url]() -> QCoro::Task<> {
        if (self) co_await self->load(url);
    });
}

bool OfflineProductImage::hasUsableImageUrl(const std::optional<QString>& url) {
    if (!url) return false;
    const QString trimmed = url->trimmed();
    return !trimmed.isEmpty() && trimmed.compare(QLatin1String("null"), Qt::CaseInsensitive) != 0 &&
           trimmed.compare(QLatin1String("undefined"), Qt::CaseInsensitive) != 0;
}

QCoro::Task<> OfflineProductImage::load(QString url) {
    QPointer<OfflineProductImage> self(this);
    std::shared_ptr<OfflineImageBytes> images = _images;
    std::optional<QByteArray> bytes;
    try {
        auto reading = images->bytesFor(url);
        bytes = co_await std::move(reading);
    } catch (const std::exception&) {
        bytes.reset(); // a failed read shows the placeholder like a missing picture
    }
    if (!self) co_return;
    QPixmap pixmap;
    if (!bytes || bytes->isEmpty() || !pixmap.loadFromData(*bytes)) {
        showFallback();
        co_return;
    }
    QWidget* shimmer = currentWidget();
    setCurrentIndex(addWidget(new CoverImage(pixmap, this)));
    if (shimmer) shimmer->deleteLater();
    _shown = Shown::image;
}

void OfflineProductImage::showFallback() {
    QWidget* previous = currentWidget();
    setCurrentIndex(addWidget(new ProductImageFallback(_name, this)));
    if (previous) previous->deleteLater();
    _shown = Shown::fallback;
}

ShimmerBox::ShimmerBox(QWidget* parent) : QWidget(parent), _animation(new QVariantAnimation(this)) {
    _animation->setStartValue(0.0);
    _animation->setEndValue(1.0);
    _animation->setDuration(1200);
    _animation->setEasingCurve(QEasingCurve::InOutQuad);
    // Forward and back, without end: the direction turns at each end.
    connect(_animation, &QVariantAnimation::finished, this, [this] {
        _animation->setDirection(_animation->direction() == QAbstractAnimation::Forward
                                     ? QAbstractAnimation::Backward
                                     : QAbstractAnimation::Forward);
        _animation->start();
    });
    connect(_animation, &QVariantAnimation::valueChanged, this, [this] { update(); });
    _animation->start();
}

bool ShimmerBox::isAnimating() const {
    return _animation->state() == QAbstractAnimation::Running;
}

void ShimmerBox::paintEvent(QPaintEvent*) {
    const qreal v = _animation->currentValue().toReal();
    const QColor base(0xF2, 0xF2, 0xF7);
    const QColor darker(0xE5, 0xE5, 0xEA);
    const QColor middle = QColor::fromRgbF(base.redF() + (darker.redF() - base.redF()) * v,
                                           base.greenF() + (darker.greenF() - base.greenF()) * v,
                                           base.blueF() + (darker.blueF() - base.blueF()) * v);
    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    gradient.setColorAt(0, base);
    gradient.setColorAt(0.15 + 0.7 * v, middle);
    gradient.setColorAt(1, base);
    QPainter(this).fillRect(rect(), gradient);
}

void CoverImage::paintEvent(QPaintEvent*) {
    if (_pixmap.isNull() || width() <= 0 || height() <= 0) return;
    const QPixmap scaled = _pixmap.scaled(size() * devicePixelRatioF(), Qt::KeepAspectRatioByExpanding,
                                          Qt::SmoothTransformation);
    const qreal ratio = devicePixelRatioF();
    const QRectF source((scaled.width() - width() * ratio) / 2, (scaled.height() - height() * ratio) / 2,
                        width() * ratio, height() * ratio);
    QPainter painter(this);
    painter.drawPixmap(QRectF(rect()), scaled, source);
}

} // namespace tpos
