#include "ExtCtrls.h"

#include <QPainter>
#include <vector>

#include "DevicePixels.h"

// ---- TPanel ------------------------------------------------------------------------

namespace {

constexpr int SingleBorderWidth = 2;

// One ring of a 3-D edge, Width pixels wide.
struct TEdgeRing {
    int Width;
    QColor TopLeft;
    QColor BottomRight;
};

// Paints a ring between the device pixels Outer and Inner, whose sides may
// differ in width: the top and left sides in TopLeft, the bottom and right
// ones in BottomRight, the two colours meeting on the diagonal at the
// top-right and bottom-left corners, as the platform's shade panel draws.
void PaintRing(QPainter& Painter, const QRect& Outer, const QRect& Inner, const TEdgeRing& Ring)
{
    const int top = Inner.top() - Outer.top();
    const int left = Inner.left() - Outer.left();
    const int bottom = Outer.bottom() - Inner.bottom();
    const int right = Outer.right() - Inner.right();
    const auto span = [&](int Row, int From, int To, const QColor& Colour) {
        if (From <= To)
            Painter.fillRect(QRect(QPoint(From, Row), QPoint(To, Row)), Colour);
    };
    for (int row = Outer.top(); row <= Outer.bottom(); ++row) {
        const int fromTop = row - Outer.top();
        const int fromBottom = Outer.bottom() - row;
        if (fromTop < top) {
            const int split = Outer.right() - std::min(fromTop + 1, right);
            span(row, Outer.left(), split, Ring.TopLeft);
            span(row, split + 1, Outer.right(), Ring.BottomRight);
        } else if (fromBottom < bottom) {
            const int split = Outer.left() + std::min(fromBottom, left);
            span(row, Outer.left(), split - 1, Ring.TopLeft);
            span(row, split, Outer.right(), Ring.BottomRight);
        } else {
            span(row, Outer.left(), Inner.left() - 1, Ring.TopLeft);
            span(row, Inner.right() + 1, Outer.right(), Ring.BottomRight);
        }
    }
}

// Paints the rings from the outside of Control in, in whole device pixels:
// each boundary between two rings falls where the platform would put a
// control's edge there, so the rings fill the frame up to the contents on
// every side, each ring one device pixel wide at least, and a ring that
// lies astride the window's last device pixel still shows inside it.
void PaintEdge(QPainter& Painter, const QWidget& Control, const std::vector<TEdgeRing>& Rings)
{
    const QTransform toDevice = Painter.deviceTransform();
    PaintInDevicePixels(Painter, Control.rect(), [&](QPainter& onPixels, const QRect& area) {
        QRect outer = area;
        int frame = 0;
        for (const TEdgeRing& ring : Rings) {
            frame += ring.Width;
            const QRect inner =
                DevicePixels(toDevice, Control.rect().marginsRemoved(QMargins(frame, frame, frame, frame)));
            if (inner.left() <= outer.left() || inner.top() <= outer.top() || inner.right() >= outer.right() ||
                inner.bottom() >= outer.bottom() || inner.isEmpty())
                break;
            PaintRing(onPixels, outer, inner, ring);
            outer = inner;
        }
    });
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
