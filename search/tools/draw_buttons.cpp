// Draws the search window's button bitmaps at build time:
//   draw_buttons <directory>
// writes main.bmp, advanced.bmp, simple.bmp, surprise.bmp and help.bmp
// there. Each is a rounded plate with a small picture and a caption.
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <cstdio>
#include <functional>

namespace {

// Every bitmap has this height and only the width differs per button; the plate gradient and the
// picture strip both span the full height.
constexpr int kHeight = 40;
const QColor kPlate(0x1f, 0x4e, 0x79);
const QColor kPlateLight(0x2e, 0x75, 0xb6);
const QColor kInk(0xff, 0xff, 0xff);
const QColor kAccent(0xff, 0xc0, 0x00);

using Picture = std::function<void(QPainter&, const QRectF&)>;

// The ring's radius is 28% of the strip height, so 11.2 for a 40-pixel strip. The ring sits 3
// pixels in and 4 down, and the handle begins just outside it on the lower-right diagonal.
void Magnifier(QPainter& painter, const QRectF& area) {
    const double r = area.height() * 0.28;
    const QPointF centre(area.left() + r + 3, area.top() + r + 4);
    painter.setPen(QPen(kInk, 3));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, r, r);
    painter.setPen(QPen(kAccent, 4, Qt::SolidLine, Qt::RoundCap));
    const QPointF handle = centre + QPointF(r * 0.75, r * 0.75);
    painter.drawLine(handle, handle + QPointF(r * 0.8, r * 0.8));
}

void Sliders(QPainter& painter, const QRectF& area) {
    painter.setPen(QPen(kInk, 2));
    // Three tracks run 8 pixels apart from y 9, each 18 pixels long. Knob offsets of (i*7)%15 give
    // 0, 7 and 14, so the knobs step rightward down the stack.
    for (int i = 0; i < 3; ++i) {
        const double y = area.top() + 9 + i * 8;
        painter.drawLine(QPointF(area.left() + 3, y), QPointF(area.left() + 21, y));
        painter.setBrush(kAccent);
        painter.drawEllipse(QPointF(area.left() + 6 + ((i * 7) % 15), y), 3, 3);
        painter.setBrush(Qt::NoBrush);
    }
}

// Draws a 20 by 12 rounded box with a short vertical bar near its left edge.
void Line(QPainter& painter, const QRectF& area) {
    painter.setPen(QPen(kInk, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(area.left() + 2, area.top() + 13, 20, 12), 3, 3);
    painter.setPen(QPen(kAccent, 2));
    painter.drawLine(QPointF(area.left() + 6, area.top() + 16), QPointF(area.left() + 6, area.top() + 22));
}

void Star(QPainter& painter, const QRectF& area) {
    QPainterPath star;
    const QPointF centre(area.left() + 13, area.top() + 20);
    // The ten vertices alternate between an outer radius of 11 (even i) and an inner radius of 5
    // (odd i). They are 36 degrees apart, starting straight up at -90 degrees, which yields five
    // points.
    for (int i = 0; i < 10; ++i) {
        const double radius = i % 2 ? 5.0 : 11.0;
        const double angle = -M_PI / 2 + i * M_PI / 5;
        const QPointF point = centre + QPointF(radius * std::cos(angle), radius * std::sin(angle));
        if (i == 0)
            star.moveTo(point);
        else
            star.lineTo(point);
    }
    // Joins the last inner vertex back to the top point so the star fills as one closed shape.
    star.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(kAccent);
    painter.drawPath(star);
}

void Question(QPainter& painter, const QRectF& area) {
    painter.setPen(QPen(kInk, 2));
    painter.setBrush(kPlateLight);
    const QRectF circle(area.left() + 2, area.top() + 9, 22, 22);
    painter.drawEllipse(circle);
    QFont font("DejaVu Sans");
    font.setPixelSize(16);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(kAccent);
    painter.drawText(circle, Qt::AlignCenter, "?");
}

// Fills a light grey background so the corners outside the rounded plate stay grey. It then lays
// the gradient plate and the picture in a 28-pixel strip at x 4, and left-aligns the caption from
// x 32 with a 4-pixel right margin. It returns false after reporting on stderr if the file cannot
// be saved.
bool Draw(const QString& directory, const char* name, int width, const char* caption, const Picture& picture) {
    QImage image(width, kHeight, QImage::Format_RGB32);
    image.fill(QColor(0xf0, 0xf0, 0xf0));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient plate(0, 0, 0, kHeight);
    plate.setColorAt(0, kPlateLight);
    plate.setColorAt(1, kPlate);
    painter.setPen(QPen(kPlate.darker(130), 1));
    painter.setBrush(plate);
    // The half-pixel offset and one-pixel shrink put the 1-pixel border on pixel centres, inside
    // the image.
    painter.drawRoundedRect(QRectF(0.5, 0.5, width - 1, kHeight - 1), 7, 7);
    picture(painter, QRectF(4, 0, 28, kHeight));
    QFont font("DejaVu Sans");
    font.setPixelSize(12);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(kInk);
    painter.drawText(QRectF(32, 0, width - 36, kHeight), Qt::AlignVCenter | Qt::AlignLeft, caption);
    // Painting is ended before the image is saved.
    painter.end();
    const QString path = directory + "/" + name + ".bmp";
    if (image.save(path, "BMP")) return true;
    std::fprintf(stderr, "draw_buttons: cannot write %s\n", qPrintable(path));
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: draw_buttons DIRECTORY\n");
        return 2;
    }
    // Qt needs a QGuiApplication before fonts and text can be rendered.
    QGuiApplication application(argc, argv);
    const QString directory = QString::fromLocal8Bit(argv[1]);
    // The && chain stops at the first failed write, so later buttons are not drawn. The exit
    // status is then 1, against 2 for a wrong argument count.
    const bool drawn = Draw(directory, "main", 112, "Orvane", Magnifier) &&
                       Draw(directory, "advanced", 110, "Advanced", Sliders) &&
                       Draw(directory, "simple", 86, "Simple", Line) &&
                       Draw(directory, "surprise", 96, "Surprise", Star) &&
                       Draw(directory, "help", 74, "Help", Question);
    return drawn ? 0 : 1;
}
