#include "DevicePixels.h"

#include <QApplication>
#include <QFrame>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOption>

QRect DevicePixels(const QTransform& ToDevice, const QRect& Area)
{
    const QRectF mapped = ToDevice.mapRect(QRectF(Area));
    return QRect(QPoint(qRound(mapped.left()), qRound(mapped.top())),
                 QPoint(qRound(mapped.right()) - 1, qRound(mapped.bottom()) - 1));
}

void PaintInDevicePixels(QPainter& Painter, const QRect& Area,
                         const std::function<void(QPainter& Painter, const QRect& Pixels)>& Paint)
{
    const QTransform toDevice = Painter.deviceTransform();
    const QRect pixels = DevicePixels(toDevice, Area);
    Painter.save();
    // The world transform that leaves the device transform the identity.
    Painter.setWorldTransform(toDevice.inverted() * Painter.worldTransform());
    Paint(Painter, pixels);
    Painter.restore();
}

namespace {

// Only a transform that moves by whole pixels keeps the style's lines on
// the pixels that it means.
bool MovesByWholePixels(const QTransform& ToDevice)
{
    return ToDevice.type() <= QTransform::TxTranslate && ToDevice.dx() == qRound(ToDevice.dx()) &&
           ToDevice.dy() == qRound(ToDevice.dy());
}

// Draws shaped frames in device pixels; everything else as the
// application's style does.
class TDevicePixelFrameStyle : public QProxyStyle {
public:
    TDevicePixelFrameStyle() : QProxyStyle(QApplication::style()->name()) {}

    void drawControl(ControlElement Element, const QStyleOption* Option, QPainter* Painter,
                     const QWidget* Widget) const override
    {
        if (Element != CE_ShapedFrame || MovesByWholePixels(Painter->deviceTransform())) {
            QProxyStyle::drawControl(Element, Option, Painter, Widget);
            return;
        }
        PaintInDevicePixels(*Painter, Option->rect, [&](QPainter& onPixels, const QRect& pixels) {
            QStyleOptionFrame frame;
            if (const auto* given = qstyleoption_cast<const QStyleOptionFrame*>(Option))
                frame = *given;
            else
                static_cast<QStyleOption&>(frame) = *Option;
            frame.rect = pixels;
            QProxyStyle::drawControl(Element, &frame, &onPixels, Widget);
        });
    }
};

} // namespace

void DrawFrameInDevicePixels(QFrame& Frame)
{
    // One style for every such frame, freed with the application.
    static QPointer<TDevicePixelFrameStyle> style;
    if (!style) {
        style = new TDevicePixelFrameStyle;
        style->setParent(qApp);
    }
    Frame.setStyle(style);
}
