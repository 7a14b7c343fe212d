// Paints Vardel's run-time pictures: the tray bar graphs, the application
// icon, the data-rate arrows and the logo. Usage: vardel_mkpictures OUTDIR
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace {

const QColor grey(150, 150, 150);
const QColor red(255, 0, 0);
const QColor yellow(255, 204, 0);
const QColor green(85, 255, 0);

// A bar graph of five bars, `lit` of them filled in the colour of the level.
// The tray shows it at 16 or 22 pixels, so it is drawn for that: bars and
// gaps on even pixels of the 32-pixel picture (whole pixels at 16), the
// lowest bar half the full height, unlit bars a solid middle grey that reads
// on light and dark panels alike, lit bars opaque with a darker rim.
QImage bars(int lit)
{
    const int size = 32;
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QColor colour = lit <= 2 ? red : lit == 3 ? yellow : green;
    for (int i = 0; i < 5; ++i) {
        const int h = 16 + 4 * i;
        const QRect r(2 + 6 * i, size - h, 4, h);
        if (i < lit) {
            p.fillRect(r, colour);
        } else {
            p.fillRect(r, QColor(128, 128, 128, 170));
        }
    }
    if (lit == 0) {
        // No data: a cross in the empty corner above the low bars.
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(128, 128, 128), 3.0, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(3, 3), QPointF(11, 11));
        p.drawLine(QPointF(11, 3), QPointF(3, 11));
    }
    return image;
}

// An arrow of 20 x 20 pixels: grey outline for no data, outline for no
// traffic, filled for traffic.
QImage arrow(bool up, int state)
{
    QImage image(20, 20, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.moveTo(10, 1);
    path.lineTo(18, 10);
    path.lineTo(13, 10);
    path.lineTo(13, 19);
    path.lineTo(7, 19);
    path.lineTo(7, 10);
    path.lineTo(2, 10);
    path.closeSubpath();
    if (!up) {
        p.translate(0, 20);
        p.scale(1, -1);
    }
    const QColor colour = up ? QColor(0, 140, 0) : QColor(0, 90, 200);
    if (state == 2) { // no data
        p.setPen(QPen(grey, 1.2));
        p.setBrush(QColor(220, 220, 220));
    } else if (state == 1) { // no traffic
        p.setPen(QPen(colour, 1.4));
        p.setBrush(Qt::NoBrush);
    } else { // traffic
        p.setPen(QPen(colour.darker(130), 1.2));
        p.setBrush(colour);
    }
    p.drawPath(path);
    return image;
}

QImage logo()
{
    QImage image(96, 64, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(20, 70, 140));
    p.drawRoundedRect(QRectF(2, 2, 92, 60), 10, 10);
    p.setBrush(QColor(255, 255, 255));
    for (int i = 0; i < 4; ++i)
        p.drawRect(QRectF(14 + i * 12, 44 - (i + 1) * 8, 8, (i + 1) * 8));
    QFont font;
    font.setBold(true);
    font.setPixelSize(14);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(2, 44, 92, 18), Qt::AlignCenter, QStringLiteral("Brenwick"));
    return image;
}

bool save(const QImage &image, const QString &path, const char *format = "PNG")
{
    if (image.save(path, format))
        return true;
    qCritical("cannot write %s", qPrintable(path));
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        qCritical("usage: vardel_mkpictures OUTDIR");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    out.mkpath(QStringLiteral("Icons"));
    out.mkpath(QStringLiteral("data"));
    bool ok = true;
    for (int lit = 0; lit <= 5; ++lit)
        ok &= save(bars(lit), out.filePath(QStringLiteral("Icons/Icon%1.png").arg(lit)));
    ok &= save(bars(4), out.filePath(QStringLiteral("Icons/AppIcon.ico")), "ICO");
    for (int state = 1; state <= 3; ++state) {
        ok &= save(arrow(true, state),
                   out.filePath(QStringLiteral("data/Pfeilup_%1.png").arg(state)));
        ok &= save(arrow(false, state),
                   out.filePath(QStringLiteral("data/Pfeildown_%1.png").arg(state)));
    }
    ok &= save(logo(), out.filePath(QStringLiteral("data/brenwick_logo.png")));
    return ok ? 0 : 1;
}
