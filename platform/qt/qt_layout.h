// The arithmetic of laying out a described form on this desktop, apart from any widget so
// that it can be checked on its own.
#pragma once

#include <QPoint>
#include <QRect>

#include "platform/form_description.h"

// How much the designed layout must grow so that text of LineHeight pixels fits where the
// design expected TextHeight: never less than 1, so a layout that fits keeps its exact size.
double LayoutScale(double LineHeight, int TextHeight);

int Scaled(int Pixels, double Scale);

// Where a window whose frame is Frame goes on this desktop, by PlaceWithin
// (platform/form_layout.h).
QPoint PlaceOnScreen(const QRect& Frame, const QRect& Available);
