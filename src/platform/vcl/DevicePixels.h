// Painting in whole device pixels where a scale puts a control's edges
// between them.
#pragma once

#include <QRect>
#include <functional>

class QFrame;
class QPainter;
class QTransform;

// The device pixels that the platform gives a control's Area: it rounds
// each scaled edge to the nearest pixel boundary.
QRect DevicePixels(const QTransform& ToDevice, const QRect& Area);

// Runs Paint with Painter set to device pixels, one unit a pixel, and with
// Area of the painter's coordinates in those pixels.
void PaintInDevicePixels(QPainter& Painter, const QRect& Area,
                         const std::function<void(QPainter& Painter, const QRect& Pixels)>& Paint);

// Has the style draw Frame's frame on the device pixels of the frame's
// edge at every scale, rather than astride them, where the contents would
// cover it.
void DrawFrameInDevicePixels(QFrame& Frame);
