// Paints Vardel's run-time pictures: the tray bar graphs, the application
// icon, the data-rate arrows and the logo. Usage: vardel_mkpictures OUTDIR
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QPainterPath>

namespace {

const QColor grey(150, 150, 150);
const QColor red(255, 0, 0);
const QColor yellow(255, 204, 0);
const QColor green(85, 255, 0);

// A bar graph of five bars, `lit` of them filled in the colour of the level,
// drawn for each size a tray asks for (16 and 22 pixels, 32 and 44 at twice
// the pixel density) rather than scaled: bars and gaps on whole pixels, the
// lowest bar half the full height, unlit bars a solid middle grey that reads
// on light and dark panels alike, lit bars opaque. At 32 pixels the bars are
// 4 wide on a pitch of 6.
QImage bars(int lit, int size = 32)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QColor colour = lit <= 2 ? red : lit == 3 ? yellow : green;
    const int pitch = size * 6 / 32;
    const int width = (pitch * 2 + 1) / 3;
    const int margin = (size - 4 * pitch - width) / 2;
    for (int i = 0; i < 5; ++i) {
        const int h = qRound(size / 2.0 + i * size / 8.0);
        const QRect r(margin + pitch * i, size - h, width, h);
        if (i < lit) {
            p.fillRect(r, colour);
        } else {
            p.fillRect(r, QColor(128, 128, 128, 170));
        }
    }
    if (lit == 0) {
        // No data: a cross in the empty corner above the low bars.
        const qreal unit = size / 32.0;
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(128, 128, 128), 3.0 * unit, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(3, 3) * unit, QPointF(11, 11) * unit);
        p.drawLine(QPointF(11, 3) * unit, QPointF(3, 11) * unit);
    }
    return image;
}

// The application icon: a rounded blue tile with four of five bars lit,
// given once on a 256-unit grid, so that the SVG and every PNG size show the
// same picture. Each shape is painted at its size with edges on whole pixels.
struct Shape
{
    QRectF rect;
    qreal radius;
    QColor colour;
};

QList<Shape> app_icon_shapes()
{
    QList<Shape> shapes{{QRectF(8, 8, 240, 240), 40, QColor(20, 70, 140)}};
    for (int i = 0; i < 5; ++i) {
        const qreal h = 64 + 30 * i;
        shapes.append({QRectF(38 + 38 * i, 216 - h, 28, h), 4,
                       i < 4 ? QColor(85, 255, 0) : QColor(160, 170, 190)});
    }
    return shapes;
}

QRectF on_pixels(const QRectF &rect, qreal scale)
{
    const QPointF top_left(qRound(rect.left() * scale), qRound(rect.top() * scale));
    const QPointF bottom_right(qRound(rect.right() * scale), qRound(rect.bottom() * scale));
    return QRectF(top_left, bottom_right);
}

QImage app_icon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const qreal scale = size / 256.0;
    for (const Shape &shape : app_icon_shapes()) {
        p.setBrush(shape.colour);
        const QRectF r = on_pixels(shape.rect, scale);
        // Rounding below a pixel only blurs the corners of a small icon.
        const qreal radius = shape.radius * scale >= 1.5 ? shape.radius * scale : 0;
        p.drawRoundedRect(r.width() < 1 ? QRectF(r.topLeft(), QSizeF(1, r.height())) : r, radius,
                          radius);
    }
    return image;
}

QByteArray app_icon_svg()
{
    QByteArray svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" "
                     "viewBox=\"0 0 256 256\">\n";
    for (const Shape &shape : app_icon_shapes())
        svg += QStringLiteral("  <rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" rx=\"%5\" "
                              "fill=\"%6\"/>\n")
                   .arg(shape.rect.x())
                   .arg(shape.rect.y())
                   .arg(shape.rect.width())
                   .arg(shape.rect.height())
                   .arg(shape.radius)
                   .arg(shape.colour.name())
                   .toLatin1();
    return svg + "</svg>\n";
}

// An arrow of 20 x 20 pixels, drawn on `scale` times as many pixels for
// screens of that pixel density: grey outline for no data, outline for no
// traffic, filled for traffic.
QImage arrow(bool up, int state, int scale = 1)
{
    QImage image(20 * scale, 20 * scale, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);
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
    for (int lit = 0; lit <= 5; ++lit) {
        ok &= save(bars(lit), out.filePath(QStringLiteral("Icons/Icon%1.png").arg(lit)));
        for (int size : {16, 22, 32, 44})
            ok &= save(bars(lit, size),
                       out.filePath(QStringLiteral("Icons/Icon%1-%2.png").arg(lit).arg(size)));
    }
    ok &= save(app_icon(32), out.filePath(QStringLiteral("Icons/AppIcon.ico")), "ICO");
    for (int size : {16, 22, 24, 32, 44, 48, 64, 128, 256})
        ok &= save(app_icon(size), out.filePath(QStringLiteral("Icons/AppIcon-%1.png").arg(size)));
    QFile svg(out.filePath(QStringLiteral("Icons/AppIcon.svg")));
    const QByteArray svg_text = app_icon_svg();
    if (!svg.open(QIODevice::WriteOnly) || svg.write(svg_text) != svg_text.size()) {
        qCritical("cannot write %s", qPrintable(svg.fileName()));
        ok = false;
    }
    for (int state = 1; state <= 3; ++state) {
        for (int scale : {1, 2}) {
            const QString suffix = scale == 1 ? QString() : QStringLiteral("@2x");
            ok &=
                save(arrow(true, state, scale),
                     out.filePath(QStringLiteral("data/Pfeilup_%1%2.png").arg(state).arg(suffix)));
            ok &= save(
                arrow(false, state, scale),
                out.filePath(QStringLiteral("data/Pfeildown_%1%2.png").arg(state).arg(suffix)));
        }
    }
    ok &= save(logo(), out.filePath(QStringLiteral("data/brenwick_logo.png")));
    return ok ? 0 : 1;
}
