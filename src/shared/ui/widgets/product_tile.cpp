#include "shared/ui/widgets/product_tile.h"

#include "shared/ui/theme/app_colors.h"
#include "shared/ui/widgets/bidi_text.h"
#include "shared/ui/widgets/offline_product_image.h"
#include "shared/ui/widgets/product_image_fallback.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QTextLayout>
#include <QVBoxLayout>

namespace tpos {

namespace {

// The scanner register's placeholder: a light area with a small grey bag.
class PlainProductPicture : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(rect(), QColor::fromRgba(AppColors::background));
        const QRectF icon(width() / 2.0 - 12, height() / 2.0 - 12, 24, 24);
        paintShoppingBag(painter, icon, QColor::fromRgba(AppColors::disabledText));
    }
};

// Black at 25 % with a white "blocked" sign (a ring crossed by a bar) of 24 in the middle.
class BlockedVeil : public QWidget {
public:
    explicit BlockedVeil(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(rect(), QColor(0, 0, 0, 64));
        const QRectF sign(width() / 2.0 - 10, height() / 2.0 - 10, 20, 20);
        painter.setPen(QPen(Qt::white, 2.4));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(sign);
        const qreal d = 10 * 0.7071;
        painter.drawLine(QPointF(sign.center().x() - d, sign.center().y() - d),
                         QPointF(sign.center().x() + d, sign.center().y() + d));
    }
};

// A name of at most two lines, the second cut with an ellipsis; the whole name is its tooltip.
class TwoLineName : public QLabel {
public:
    TwoLineName(QString name, QWidget* parent) : QLabel(parent), _full(std::move(name)) {
        setToolTip(_full);
        setWordWrap(false);
        setAlignment(Qt::AlignTop | Qt::AlignLeading);
        setText(_full);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        const int lineHeight = qRound(fontMetrics().height() * 1.0);
        return {0, lineHeight * lineCount()};
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        const QString shown = lines(std::max(event->size().width(), 1)).join(QLatin1Char('\n'));
        if (shown != text()) {
            setText(shown);
            updateGeometry();
        }
    }

private:
    int lineCount() const { return std::max<int>(1, text().count(QLatin1Char('\n')) + 1); }
    QStringList lines(int width) const {
        const QFontMetrics metrics(font());
        QTextLayout layout(_full, font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        QStringList out;
        layout.beginLayout();
        while (true) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) break;
            line.setLineWidth(width);
            if (out.size() == 1) {
                out << metrics.elidedText(_full.mid(line.textStart()).simplified(), Qt::ElideRight, width);
                break;
            }
            out << _full.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
        return out;
    }

    QString _full;
};

// A left-to-right island (an amount) on the start side of the reading direction. A plain QLabel
// aligns by its text's own direction, which would put it on the left in Arabic too.
class StartSideIsland : public QLabel {
public:
    StartSideIsland(const QString& text, QWidget* parent) : QLabel(text.isEmpty() ? QString() : leftToRightIsland(text), parent) {
        align();
    }

protected:
    void changeEvent(QEvent* event) override {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::LayoutDirectionChange) align();
    }

private:
    void align() {
        setAlignment(Qt::AlignAbsolute | Qt::AlignVCenter | (isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft));
    }
};

} // namespace

ProductTileImage::ProductTileImage(const QString& name, const std::optional<QString>& imageUrl, QWidget* badge,
                                   bool blocked, bool plain, std::shared_ptr<OfflineImageBytes> images,
                                   QWidget* parent)
    : QWidget(parent), _badge(badge) {
    if (plain) _picture = new PlainProductPicture(this);
    else _picture = new OfflineProductImage(name, imageUrl, std::move(images), this);
    if (_badge) {
        _badge->setParent(this);
        _badge->show();
        _badge->raise();
    }
    if (blocked) {
        _veil = new BlockedVeil(this);
        _veil->raise();
    }
    setMinimumHeight(40);
}

void ProductTileImage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _picture->setGeometry(rect());
    if (_badge) {
        // 8 from the left and the top, whatever the reading direction.
        const QSize size = _badge->sizeHint().boundedTo(QSize(std::max(width() - 16, 0), height()));
        _badge->setGeometry(8, 8, size.width(), size.height());
    }
    if (_veil) _veil->setGeometry(rect());
    // Rounded at the top like the card around it.
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(rect()), 13, 13);
    setMask(QRegion(rounded.toFillPolygon().toPolygon()) + QRegion(0, height() / 2, width(), height() - height() / 2));
}

bool ProductTile::showsPrice(const QString& name, const QString& price) {
    if (price.isEmpty()) return true;
    QString bare = price;
    bare.remove(QStringLiteral("KWD")).remove(QStringLiteral("د.ك"));
    bare = bare.trimmed();
    return !name.contains(bare);
}

namespace {
QWidget* tileBody(const QString& name, const QString& price, const std::optional<QString>& imageUrl, QWidget* badge,
                  bool blocked, PosMode mode, std::shared_ptr<OfflineImageBytes> images) {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new ProductTileImage(name, imageUrl, badge, blocked, mode == PosMode::retailScanner,
                                           std::move(images), body),
                      1);

    auto* text = new QWidget(body);
    auto* lines = new QVBoxLayout(text);
    lines->setContentsMargins(12, 12, 12, 12);
    lines->setSpacing(4);
    auto* nameText = new TwoLineName(name, text);
    nameText->setObjectName(QStringLiteral("ProductTileName"));
    QFont nameFont = nameText->font();
    nameFont.setPixelSize(13);
    nameText->setFont(nameFont);
    // The application's style sheet colours every widget's text: a palette would not show.
    nameText->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(AppColors::onSurface).name()));
    lines->addWidget(nameText);
    if (ProductTile::showsPrice(name, price)) {
        auto* priceText = new StartSideIsland(price, text);
        priceText->setObjectName(QStringLiteral("ProductTilePrice"));
        QFont priceFont = priceText->font();
        priceFont.setPixelSize(14);
        priceFont.setWeight(QFont::Black);
        priceText->setFont(priceFont);
        priceText->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(AppColors::primary).name()));
        lines->addWidget(priceText);
    }
    column->addWidget(text, 0);
    return body;
}
} // namespace

ProductTile::ProductTile(const QString& name, const QString& price, const std::optional<QString>& imageUrl,
                         QWidget* badge, std::function<void()> onTap, PosMode mode,
                         std::shared_ptr<OfflineImageBytes> images, QWidget* parent)
    // An inset of 1 keeps the card's border visible around the picture.
    : AppCard(tileBody(name, price, imageUrl, badge, !onTap, mode, std::move(images)), 1, onTap, std::nullopt,
              parent) {
    _image = findChild<ProductTileImage*>();
    _name = findChild<QLabel*>(QStringLiteral("ProductTileName"));
    _price = findChild<QLabel*>(QStringLiteral("ProductTilePrice"));
}

} // namespace tpos
