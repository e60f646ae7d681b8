// rollcheck-test-screen-fit LAYOUT.png SCREEN.png
//
// Checks a screenshot of the station on a panel of any size (SCREEN) against
// the same screen on the 1024 x 768 panel it is laid out for (LAYOUT): the
// layout must fill the panel scaled by one factor, the aspect kept, centred,
// and every pixel around it must be the frame colour. Prints the factor and
// the mean difference per colour channel between LAYOUT and SCREEN's layout
// area brought back to 1024 x 768; ends with status 1 when a check fails.
#include <QGuiApplication>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{

constexpr QRgb kFrameColour = 0xff404040;
constexpr int kSlack = 2;         // pixels of rounding at the area's edges
constexpr double kMostDiff = 6.0; // mean difference per channel, of 255

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: rollcheck-test-screen-fit LAYOUT.png SCREEN.png\n");
        return 2;
    }
    const QImage layout =
        QImage(QString::fromLocal8Bit(argv[1])).convertToFormat(QImage::Format_RGB32);
    const QImage screen =
        QImage(QString::fromLocal8Bit(argv[2])).convertToFormat(QImage::Format_RGB32);
    if (layout.size() != QSize(1024, 768) || screen.isNull()) {
        std::fprintf(stderr,
                     "screen-fit: LAYOUT must be a 1024 x 768 screenshot, SCREEN a screenshot\n");
        return 2;
    }
    const double factor = std::min(screen.width() / 1024.0, screen.height() / 768.0);
    const int width = int(std::lround(1024 * factor));
    const int height = int(std::lround(768 * factor));
    const QRect area((screen.width() - width) / 2, (screen.height() - height) / 2, width, height);
    const QRect outer = area.adjusted(-kSlack, -kSlack, kSlack, kSlack);

    long wrongFrame = 0;
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x)
            if (!outer.contains(x, y) && screen.pixel(x, y) != kFrameColour)
                ++wrongFrame;

    // Both brought to a quarter of the layout's size, where the resampling of
    // fine patterns (the knitted ground) no longer counts, but a control out
    // of place or a different screen does.
    const QSize quarter = layout.size() / 4;
    const QImage back =
        screen.copy(area).scaled(quarter, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage expected = layout.scaled(quarter, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    double sum = 0;
    long compared = 0;
    for (int y = 0; y < quarter.height(); ++y)
        for (int x = 0; x < quarter.width(); ++x) {
            const QRgb a = back.pixel(x, y);
            const QRgb b = expected.pixel(x, y);
            sum += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                   std::abs(qBlue(a) - qBlue(b));
            ++compared;
        }
    const double meanDiff = sum / (3.0 * compared);

    std::printf("factor %.5f area %d,%d %dx%d frame-pixels-wrong %ld mean-diff %.2f\n", factor,
                area.x(), area.y(), area.width(), area.height(), wrongFrame, meanDiff);
    if (wrongFrame > 0) {
        std::fprintf(stderr, "screen-fit: %ld pixels around the layout are not the frame colour\n",
                     wrongFrame);
        return 1;
    }
    if (meanDiff > kMostDiff) {
        std::fprintf(stderr, "screen-fit: the layout area differs from the 1024 x 768 screen\n");
        return 1;
    }
    return 0;
}
