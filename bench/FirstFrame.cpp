// The yardstick of the station's start-up: the station's first frame with the
// least work. One full-screen widget, no child widgets and no form: its one
// paint draws what the station's first frame shows, at the station's places,
// the pictures through the station's own drawing functions and the texts of
// every control shown at start in their faces, sizes and colours. Nothing on
// that frame comes from the database or the configuration (the date and the
// shift are written by the first clock tick, half a second later), so the
// yardstick reads neither.
//
//   rollcheck-bench-firstframe [grab FILE]
//       prints "painted" once the frame is painted, then ends; with grab, it
//       first saves the frame (as the screen holds it) to FILE.
#include "bench/FirstPaint.h"
#include "faces/StationFaces.h"
#include "ui/ControlCatalogue.h"
#include "ui/StationWidgets.h"
#include "ui/pictures/StationPictures.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{

constexpr int twips(int t)
{
    return t / 15;
}

// The idle panel's place on the station's screen: the station moves it there
// before the window is first shown.
constexpr const char* kIdlePanel = "SP1";
constexpr int kIdlePanelLeft = 3070;
constexpr int kIdlePanelTop = 990;

bool shownAtStart(Start start)
{
    return start == Start::Shown || start == Start::Disabled;
}

// A control the first frame shows, at its place on the screen.
struct Shown {
    const ControlSpec* spec;
    QRect box;  // on the screen
    QRect clip; // the box as far as its containers show it
};

// The controls of the first frame in the order the station paints them: a
// control whose container is hidden is not on the screen.
std::vector<Shown> firstFrameControls()
{
    std::vector<Shown> shown;
    struct Place {
        const char* name;
        QRect box, clip;
    };
    std::vector<Place> containers{{"FRMFAC", QRect(0, 0, 1024, 768), QRect(0, 0, 1024, 768)}};
    for (const ControlSpec& c : controlCatalogue()) {
        const Place* in = nullptr;
        for (const Place& p : containers)
            if (std::strcmp(p.name, c.container) == 0)
                in = &p;
        if (!in || !shownAtStart(c.start))
            continue;
        const bool idle = std::strcmp(c.name, kIdlePanel) == 0;
        const QRect box(in->box.topLeft() + QPoint(twips(idle ? kIdlePanelLeft : c.left),
                                                   twips(idle ? kIdlePanelTop : c.top)),
                        QSize(twips(c.width), qMax(1, twips(c.height))));
        const QRect clip = box & in->clip;
        containers.push_back({c.name, box, clip});
        shown.push_back({&c, box, clip});
    }
    return shown;
}

// A box filled with its own colour hides whatever lies under it.
bool opaque(const ControlSpec& c)
{
    return c.kind == ControlKind::PictureBox || c.kind == ControlKind::Panel;
}

Qt::Alignment alignmentOf(Align align)
{
    return align == Align::Centre  ? Qt::AlignHCenter
           : align == Align::Right ? Qt::AlignRight
                                   : Qt::AlignLeft;
}

// The station's button: its face, a two-pixel bevel, its caption or picture.
void drawButton(QPainter& p, const ControlSpec& c, const QRect& r, const QPalette& palette)
{
    const QColor face(QLatin1String(c.back));
    p.fillRect(r, face);
    drawButtonBevel(p, r, face, false);
    const bool enabled = c.start == Start::Shown;
    p.setClipRect(r.adjusted(2, 2, -2, -2));
    const QRect content = r.adjusted(3, 3, -3, -3);
    if (c.kind == ControlKind::PictureButton) {
        drawButtonPicture(p, content, c.picture, QString::fromUtf8(c.legend ? c.legend : ""),
                          enabled);
    } else {
        p.setFont(stationFont(c.face, c.points, c.bold));
        p.setPen(!enabled ? face.darker(180)
                 : c.fore ? QColor(QLatin1String(c.fore))
                          : palette.color(QPalette::ButtonText));
        drawBoxText(p, content, QString::fromUtf8(c.caption), Qt::AlignHCenter);
    }
    p.setClipping(false);
}

// The part of the image p paints into that lies under box, as an image of
// the box's size sharing its pixels (the station draws its idle page so,
// with the page's origin at the box's corner); null where p paints into
// anything else.
QImage surfaceUnder(QPainter& p, const QRect& box)
{
    QPaintDevice* surface = p.paintEngine() ? p.paintEngine()->paintDevice() : nullptr;
    if (!surface || surface->devType() != QInternal::Image ||
        p.deviceTransform().type() != QTransform::TxNone)
        return {};
    auto* image = static_cast<QImage*>(surface);
    if (image->depth() != 32 || image->devicePixelRatio() != 1 || !image->rect().contains(box))
        return {};
    return QImage(image->bits() + qsizetype(box.y()) * image->bytesPerLine() + box.x() * 4,
                  box.width(), box.height(), image->bytesPerLine(), image->format());
}

class FirstFrame : public QWidget
{
public:
    FirstFrame() : controls_(firstFrameControls()) { setAttribute(Qt::WA_OpaquePaintEvent); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        for (size_t i = 0; i < controls_.size(); ++i) {
            const Shown& s = controls_[i];
            const ControlSpec& c = *s.spec;
            // What later boxes of their own colour cover is never seen.
            QRegion seen(s.clip);
            if (opaque(c))
                for (size_t j = i + 1; j < controls_.size(); ++j)
                    if (opaque(*controls_[j].spec))
                        seen -= controls_[j].clip;
            switch (c.kind) {
            case ControlKind::PictureBox:
                drawPictureBox(p, c, s.box, seen);
                break;
            case ControlKind::Panel:
                drawPanel(p, c, s.box, seen);
                break;
            case ControlKind::Label:
                if (*c.caption) {
                    p.setClipRect(s.clip);
                    p.setFont(stationFont(c.face, c.points, c.bold));
                    p.setPen(c.fore ? QColor(QLatin1String(c.fore))
                                    : palette().color(QPalette::WindowText));
                    drawBoxText(p, s.box, QString::fromUtf8(c.caption), alignmentOf(c.align));
                    p.setClipping(false);
                }
                break;
            case ControlKind::TouchLabel: // transparent and empty
                break;
            case ControlKind::Button:
            case ControlKind::PictureButton:
                drawButton(p, c, s.box, palette());
                break;
            case ControlKind::TextBox:
            case ControlKind::Grid:
            case ControlKind::Line:
                qFatal("the first frame shows %s, which this yardstick does not draw", c.name);
            }
        }
        // The window's own ground where no box covers it.
        QRegion ground(rect());
        for (const Shown& s : controls_)
            if (opaque(*s.spec))
                ground -= s.clip;
        for (const QRect& r : ground)
            p.fillRect(r, QColor(0x40, 0x40, 0x40));
    }

private:
    void drawPictureBox(QPainter& p, const ControlSpec& c, const QRect& box, const QRegion& seen)
    {
        if (c.picture == Picture::Background) {
            // Drawn over the whole box: its ground hides the box's colour.
            p.save();
            p.setClipRegion(seen);
            p.translate(box.topLeft());
            drawBackground(p, seen.translated(-box.topLeft()));
            p.restore();
        } else if (c.picture == Picture::IdlePage) {
            if (QImage view = surfaceUnder(p, box); !view.isNull()) {
                QPainter page(&view);
                drawIdlePage(page, QRegion(0, 0, box.width(), box.height()));
            } else {
                QPixmap page(box.size());
                {
                    QPainter pagePainter(&page);
                    drawIdlePage(pagePainter, QRegion(page.rect()));
                }
                p.drawPixmap(box.topLeft(), page);
            }
        } else {
            for (const QRect& r : seen)
                p.fillRect(r, QColor(QLatin1String(c.back)));
        }
    }

    // A 3-D panel: its colour where no inner box covers it, a raised bevel.
    static void drawPanel(QPainter& p, const ControlSpec& c, const QRect& box, const QRegion& seen)
    {
        const QColor face(QLatin1String(c.back));
        for (const QRect& r : seen)
            p.fillRect(r, face);
        drawPanelBevel(p, box, face, 2);
    }

    std::vector<Shown> controls_;
};

} // namespace

int main(int argc, char** argv)
{
    // The station's own font configuration, made current before Qt lists fonts.
    addStationFaces();
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString grabTo = args.value(1) == QLatin1String("grab") ? args.value(2) : QString();
    FirstFrame window;
    window.installEventFilter(new FirstPaint(
        [&window, grabTo] {
            if (!grabTo.isEmpty() && !window.screen()->grabWindow(window.winId()).save(grabTo)) {
                std::fprintf(stderr, "cannot save the frame to %s\n", qPrintable(grabTo));
                std::exit(1);
            }
            std::printf("painted\n");
            std::fflush(stdout);
        },
        &window));
    window.showFullScreen();
    return app.exec();
}
