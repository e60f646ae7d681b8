// rollcheck-screenshot OUT.png: saves the whole X screen (the station's
// display) as a PNG, for the demo and the walkthrough.
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: rollcheck-screenshot OUT.png\n");
        return 2;
    }
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen || !screen->grabWindow(0).save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "rollcheck-screenshot: cannot grab the screen\n");
        return 1;
    }
    return 0;
}
