#pragma once

#include "ui/ControlCatalogue.h"

#include <QRect>
#include <QRegion>

class QPainter;

// The station's pictures, drawn by code: nothing is loaded from files, so
// they are identical on every station and scale with nothing. The two large
// pictures are drawn only as far as the part of their box that is painted
// (area, in the painter's coordinates, the picture's top-left corner at the
// origin): the background straight onto the screen, as a full-screen copy
// would cost its memory and a drawing of parts nobody sees.

// The main area's background, 1024 x 768: knitted stitches with the plant's name.
void drawBackground(QPainter& painter, const QRegion& area);

// The idle panel's page, 558 x 648.
void drawIdlePage(QPainter& painter, const QRegion& area);

// The picture of a picture button, drawn into rect: the legend (lines
// separated by '\n'), a key legend, or an arrow.
void drawButtonPicture(QPainter& painter, const QRect& rect, Picture picture, const QString& legend,
                       bool enabled);
