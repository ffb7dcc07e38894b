#include "ExtCtrls.h"

#include <QImage>
#include <QPainter>
#include <qdrawutil.h>
#include <vector>

// ---- TPanel ------------------------------------------------------------------------

namespace {

constexpr int SingleBorderWidth = 2;

// The device pixels that the platform gives a control of Area: it rounds
// each scaled edge to the nearest pixel boundary.
QRect DevicePixels(const QTransform& ToDevice, const QRect& Area)
{
    const QRectF mapped = ToDevice.mapRect(QRectF(Area));
    return QRect(QPoint(qRound(mapped.left()), qRound(mapped.top())),
                 QPoint(qRound(mapped.right()) - 1, qRound(mapped.bottom()) - 1));
}

// One ring of a 3-D edge, Width pixels wide.
struct TEdgeRing {
    int Width;
    QColor TopLeft;
    QColor BottomRight;
};

// Paints the rings from the outside of Control in, with the platform's shade
// panel, in whole device pixels: every ring pixel of the layout becomes as
// many device pixels as the contents leave free on the narrowest side, so the
// rings never reach under the contents. The shade panel draws its lines where
// it is told, astride device pixels at a fractional scale (or rounds them by
// the device's ratio, in later Qt), so it draws on a canvas of device pixels.
void PaintEdge(QPainter& Painter, const QWidget& Control, const std::vector<TEdgeRing>& Rings)
{
    int frame = 0;
    for (const TEdgeRing& ring : Rings)
        frame += ring.Width;
    if (frame == 0)
        return;
    const QTransform toDevice = Painter.deviceTransform();
    const QRect area = DevicePixels(toDevice, Control.rect());
    const QRect contents = DevicePixels(toDevice, Control.rect().marginsRemoved(QMargins(frame, frame, frame, frame)));
    const int narrowest = std::min({contents.left() - area.left(), contents.top() - area.top(),
                                    area.right() - contents.right(), area.bottom() - contents.bottom()});
    const int unit = std::max(1, narrowest / frame);

    QImage canvas(area.size(), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter onCanvas(&canvas);
    QRect inside = canvas.rect();
    for (const TEdgeRing& ring : Rings) {
        const int width = std::min(ring.Width * unit, std::min(inside.width(), inside.height()) / 2);
        if (width <= 0)
            break;
        QPalette colours;
        colours.setColor(QPalette::Dark, ring.TopLeft);
        colours.setColor(QPalette::Light, ring.BottomRight);
        qDrawShadePanel(&onCanvas, inside, colours, true, width);
        inside.adjust(width, width, -width, -width);
    }
    onCanvas.end();
    Painter.setWorldTransform(toDevice.inverted());
    Painter.drawImage(area.topLeft(), canvas);
}

} // namespace

TPanel::TPanel(QWidget* Parent) : TClickable(Parent)
{
    setAutoFillBackground(true);
    UpdateFrame();
}

void TPanel::SetBevelInner(TBevelCut Bevel)
{
    FBevelInner = Bevel;
    UpdateFrame();
}

void TPanel::SetBevelOuter(TBevelCut Bevel)
{
    FBevelOuter = Bevel;
    UpdateFrame();
}

void TPanel::SetBevelWidth(int Width)
{
    FBevelWidth = std::max(Width, 1);
    UpdateFrame();
}

void TPanel::SetBorderStyle(TBorderStyle BorderStyle)
{
    FBorderStyle = BorderStyle;
    UpdateFrame();
}

QColor TPanel::Color() const { return palette().color(QPalette::Window); }

void TPanel::SetColor(const QColor& Color)
{
    QPalette colours = palette();
    colours.setColor(QPalette::Window, Color);
    setPalette(colours);
}

// The layout inside the panel lies within the border and both bevels.
void TPanel::UpdateFrame()
{
    int frame = FBorderStyle == bsSingle ? SingleBorderWidth : 0;
    if (FBevelOuter != bvNone)
        frame += FBevelWidth;
    if (FBevelInner != bvNone)
        frame += FBevelWidth;
    setContentsMargins(frame, frame, frame, frame);
    update();
}

// The single border is two sunken rings like the platform's window panel;
// then the outer and the inner bevel.
void TPanel::paintEvent(QPaintEvent*)
{
    const QPalette& colours = palette();
    const QColor dark = colours.color(QPalette::Dark);
    const QColor light = colours.color(QPalette::Light);
    std::vector<TEdgeRing> rings;
    if (FBorderStyle == bsSingle) {
        rings.push_back({1, dark, light});
        rings.push_back({1, colours.color(QPalette::Shadow), colours.color(QPalette::Midlight)});
    }
    for (const TBevelCut bevel : {FBevelOuter, FBevelInner}) {
        if (bevel == bvRaised)
            rings.push_back({FBevelWidth, light, dark});
        else if (bevel == bvLowered)
            rings.push_back({FBevelWidth, dark, light});
    }
    QPainter painter(this);
    PaintEdge(painter, *this, rings);
}

// ---- TImage --------------------------------------------------------------------------

TImage::TImage(QWidget* Parent) : TClickable(Parent) { setFocusPolicy(Qt::NoFocus); }

void TImage::SetStretch(bool Stretch)
{
    FStretch = Stretch;
    update();
}

void TImage::SetProportional(bool Proportional)
{
    FProportional = Proportional;
    update();
}

void TImage::SetCenter(bool Center)
{
    FCenter = Center;
    update();
}

QRect TImage::PictureRect() const
{
    const QPixmap picture = pixmap();
    QSize size = picture.deviceIndependentSize().toSize();
    const QSize area = this->size();
    const bool larger = size.width() > area.width() || size.height() > area.height();
    if (FStretch || (FProportional && larger))
        size = FProportional ? size.scaled(area, Qt::KeepAspectRatio) : area;
    QPoint origin(0, 0);
    if (FCenter)
        origin = {(area.width() - size.width()) / 2, (area.height() - size.height()) / 2};
    return {origin, size};
}

void TImage::paintEvent(QPaintEvent*)
{
    const QPixmap picture = pixmap();
    if (picture.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(PictureRect(), picture);
}
