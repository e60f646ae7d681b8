#pragma once

#include "ui/ControlCatalogue.h"

#include <QPixmap>
#include <QRect>

class QPainter;

// The station's pictures, drawn by code at start-up: nothing is loaded from
// files, so they are identical on every station and scale with nothing.

// The main area's background, 1024 x 768: knitted stitches with the plant's name.
QPixmap backgroundPicture();

// The idle panel's page, 558 x 648.
QPixmap idlePicture();

// The picture of a picture button, drawn into rect: the legend (lines
// separated by '\n'), a key legend, or an arrow.
void drawButtonPicture(QPainter& painter, const QRect& rect, Picture picture, const QString& legend,
                       bool enabled);
