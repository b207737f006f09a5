// Draws the program's pictures at build time with Qt alone: the application icon (a dial) as
// an .ico, the same drawing as a .png of any size for the icon theme, and the waiting spinner
// as an animated GIF (Qt reads GIF but does not write it: a small writer of its own below).
// Usage: omx731-draw-assets icon OUTPUT.ico | icon OUTPUT.png SIZE | spinner OUTPUT.gif
#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <cstdio>

namespace {

// The dial on a 64-pixel grid, scaled to `size`.
QImage dial(int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 64.0, size / 64.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x00, 0x96, 0xE6));
    painter.drawRoundedRect(QRectF(1, 1, 61, 61), 12, 12);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::FlatCap));
    // From 160 degrees clockwise to 380, counted clockwise from three o'clock.
    painter.drawArc(QRectF(12, 14, 40, 40), -160 * 16, -220 * 16);
    painter.setPen(QPen(QColor(0xFF, 0xD2, 0x3F), 4, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(QPointF(32, 34), QPointF(46, 20));
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPointF(32, 34), 4, 4);
    return image;
}

// Frame i of the spinner: twelve dots, the head at dot i, the tail fading to light grey.
QImage spinnerFrame(int i)
{
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (int d = 0; d < 12; ++d) {
        const int age = (i - d + 12) % 12;
        const int grey = qMin(40 + age * 17, 230);
        const double radius = age < 6 ? 3.0 - age * 0.25 : 1.5;
        const double angle = d * M_PI / 6;
        painter.setBrush(QColor(grey, grey, grey));
        painter.drawEllipse(QPointF(16 + 11 * std::sin(angle), 16 - 11 * std::cos(angle)), radius,
                            radius);
    }
    return image;
}

// --- a minimal GIF89a writer: 256 greys plus transparency, LZW codes of a fixed 9 bits ---

class GifWriter
{
public:
    explicit GifWriter(int width, int height)
        : width(width)
        , height(height)
    {
        data += "GIF89a";
        word(width);
        word(height);
        data += char(0xF7); // global colour table of 256 entries
        data += char(0);
        data += char(0);
        for (int c = 0; c < 256; ++c) {
            // Entry 255 is the transparent one.
            const char grey = char(c == 255 ? 0 : c);
            data += grey;
            data += grey;
            data += grey;
        }
        data += "\x21\xFF\x0B"
                "NETSCAPE2.0"
                "\x03\x01";
        word(0); // loop for ever
        data += char(0);
    }

    void frame(const QImage &image, int delayCentiseconds)
    {
        data += "\x21\xF9\x04";
        data += char(0x09); // restore to background, transparent index present
        word(delayCentiseconds);
        data += char(255);
        data += char(0);
        data += char(0x2C);
        word(0);
        word(0);
        word(width);
        word(height);
        data += char(0);
        data += char(8); // minimum code size

        // Each pixel one code; a clear code before the table would need a tenth bit.
        QByteArray codes;
        quint32 bits = 0;
        int bitCount = 0;
        const auto put = [&](int code) {
            bits |= quint32(code) << bitCount;
            bitCount += 9;
            while (bitCount >= 8) {
                codes += char(bits & 0xFF);
                bits >>= 8;
                bitCount -= 8;
            }
        };
        int sinceClear = 0;
        put(256);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (sinceClear == 250) {
                    put(256);
                    sinceClear = 0;
                }
                const QRgb pixel = image.pixel(x, y);
                // Antialiased edges become solid or clear: GIF has one level of transparency.
                put(qAlpha(pixel) < 128 ? 255 : qMin(qGray(pixel), 254));
                ++sinceClear;
            }
        }
        put(257);
        if (bitCount > 0)
            codes += char(bits & 0xFF);
        for (int at = 0; at < codes.size(); at += 255) {
            const QByteArray block = codes.mid(at, 255);
            data += char(block.size());
            data += block;
        }
        data += char(0);
    }

    QByteArray finish()
    {
        data += char(0x3B);
        return data;
    }

private:
    void word(int value)
    {
        data += char(value & 0xFF);
        data += char((value >> 8) & 0xFF);
    }

    int width;
    int height;
    QByteArray data;
};

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const QString what = args.value(0);
    const QString out = args.value(1);
    bool written = false;
    if (what == QLatin1String("icon") && out.endsWith(QLatin1String(".png")) && args.size() == 3) {
        written = dial(args.value(2).toInt()).save(out, "PNG");
    } else if (what == QLatin1String("icon") && out.endsWith(QLatin1String(".ico"))) {
        QImageWriter writer(out, "ico");
        written = writer.write(dial(64));
        if (!written)
            std::fprintf(stderr, "%s\n", qPrintable(writer.errorString()));
    } else if (what == QLatin1String("spinner")) {
        GifWriter gif(32, 32);
        for (int i = 0; i < 12; ++i)
            gif.frame(spinnerFrame(i), 8);
        written = writeFile(out, gif.finish());
    } else {
        std::fputs("usage: omx731-draw-assets icon OUTPUT.ico | icon OUTPUT.png SIZE | "
                   "spinner OUTPUT.gif\n",
                   stderr);
        return 2;
    }
    if (!written) {
        std::fprintf(stderr, "omx731-draw-assets: cannot write %s\n", qPrintable(out));
        return 1;
    }
    return 0;
}
