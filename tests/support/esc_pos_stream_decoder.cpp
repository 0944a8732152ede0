#include "support/esc_pos_stream_decoder.h"

#include <QDir>
#include <QFileInfo>

namespace tpos::test {
namespace {

class Reader {
public:
    explicit Reader(const QByteArray& data) : _data(data) {}
    bool atEnd() const { return _pos >= _data.size(); }
    qsizetype pos() const { return _pos; }
    bool take(const char* hex) {
        const QByteArray expected = QByteArray::fromHex(hex);
        if (_data.mid(_pos, expected.size()) != expected) return false;
        _pos += expected.size();
        return true;
    }
    bool peek(const char* hex) const {
        const QByteArray expected = QByteArray::fromHex(hex);
        return _data.mid(_pos, expected.size()) == expected;
    }
    int byte() { return atEnd() ? -1 : quint8(_data[_pos++]); }
    QByteArray bytes(qsizetype count) {
        QByteArray out = _data.mid(_pos, count);
        _pos += out.size();
        return out;
    }

private:
    const QByteArray& _data;
    qsizetype _pos = 0;
};

DecodedEscPos refused(const QString& why) {
    DecodedEscPos result;
    result.error = why;
    return result;
}

} // namespace

DecodedEscPos DecodedEscPos::decode(const QByteArray& stream) {
    Reader in(stream);
    if (!in.take("1b40")) return refused("stream does not start with ESC @");
    if (!in.take("1b6101")) return refused("ESC a 1 (centre) missing after ESC @");

    DecodedEscPos result;
    int bytesPerRow = -1;
    QList<QByteArray> bands;
    while (in.peek("1d76")) {
        in.take("1d76");
        if (in.byte() != 0x30) return refused("GS v without '0'");
        const int mode = in.byte();
        if (mode != 0) return refused(QString("raster mode %1, expected 0").arg(mode));
        const int xL = in.byte(), xH = in.byte(), yL = in.byte(), yH = in.byte();
        if (yH < 0) return refused("raster header cut short");
        const int rowBytes = xL + 256 * xH;
        const int rows = yL + 256 * yH;
        if (rowBytes == 0 || rows == 0) return refused("empty raster image");
        if (bytesPerRow >= 0 && rowBytes != bytesPerRow) return refused("raster images of different widths");
        bytesPerRow = rowBytes;
        const QByteArray bitmap = in.bytes(qsizetype(rowBytes) * rows);
        if (bitmap.size() != qsizetype(rowBytes) * rows) return refused("raster bitmap cut short");
        bands.append(bitmap);
        result.imageHeights.append(rows);
        result.height += rows;
    }
    if (bands.isEmpty()) return refused("no raster image after the centre command");
    if (!in.take("0a0a0a")) return refused("three line feeds missing after the raster image");
    result.cut = in.take("1d564200");
    result.drawerPulse = in.take("1b7000"
                                 "3232");
    if (!in.atEnd()) return refused(QString("unexpected bytes at offset %1").arg(in.pos()));

    result.images = int(bands.size());
    result.widthDots = bytesPerRow * 8;
    // Format_Mono: bit set = colour index 1; index 1 is black here, matching the printer's bit sense.
    result.bitmap = QImage(result.widthDots, result.height, QImage::Format_Mono);
    result.bitmap.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    int y = 0;
    for (const QByteArray& band : bands) {
        const int rows = int(band.size() / bytesPerRow);
        for (int r = 0; r < rows; ++r, ++y) {
            memcpy(result.bitmap.scanLine(y), band.constData() + qsizetype(r) * bytesPerRow,
                   size_t(bytesPerRow));
        }
    }
    result.ok = true;
    return result;
}

bool DecodedEscPos::dot(int x, int y) const {
    return bitmap.pixelIndex(x, y) == 1;
}

int DecodedEscPos::blackDots() const {
    int count = 0;
    for (int y = 0; y < bitmap.height(); ++y) {
        const uchar* line = bitmap.constScanLine(y);
        for (int i = 0; i < bitmap.bytesPerLine() && i * 8 < widthDots; ++i)
            count += __builtin_popcount(line[i]);
    }
    return count;
}

bool DecodedEscPos::inkInRows(int top, int bottom) const {
    for (int y = std::max(0, top); y < std::min(bottom, bitmap.height()); ++y) {
        const uchar* line = bitmap.constScanLine(y);
        for (int i = 0; i < widthDots / 8; ++i) {
            if (line[i]) return true;
        }
    }
    return false;
}

bool DecodedEscPos::writePng(const QString& path) const {
    QDir().mkpath(QFileInfo(path).absolutePath());
    return bitmap.convertToFormat(QImage::Format_Grayscale8).save(path, "PNG");
}

} // namespace tpos::test
