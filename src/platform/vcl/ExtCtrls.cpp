#include "ExtCtrls.h"

#include <QPainter>

// ---- TPanel ------------------------------------------------------------------------

namespace {

constexpr int SingleBorderWidth = 2;

// Draws Width rings of a 3-D edge inside Area and leaves Area inside them.
void DrawEdge(QPainter& Painter, QRect& Area, const QColor& TopLeft, const QColor& BottomRight, int Width = 1)
{
    for (int ring = 0; ring < Width && Area.width() > 0 && Area.height() > 0; ++ring) {
        Painter.setPen(TopLeft);
        Painter.drawLine(Area.topLeft(), Area.topRight());
        Painter.drawLine(Area.topLeft(), Area.bottomLeft());
        Painter.setPen(BottomRight);
        Painter.drawLine(Area.bottomLeft(), Area.bottomRight());
        Painter.drawLine(Area.topRight(), Area.bottomRight());
        Area.adjust(1, 1, -1, -1);
    }
}

void DrawBevel(QPainter& Painter, QRect& Area, TPanel::TBevelCut Bevel, int Width, const QPalette& Palette)
{
    if (Bevel == TPanel::bvRaised)
        DrawEdge(Painter, Area, Palette.color(QPalette::Light), Palette.color(QPalette::Dark), Width);
    else if (Bevel == TPanel::bvLowered)
        DrawEdge(Painter, Area, Palette.color(QPalette::Dark), Palette.color(QPalette::Light), Width);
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

void TPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QRect area = rect();
    const QPalette& colours = palette();
    if (FBorderStyle == bsSingle) {
        DrawEdge(painter, area, colours.color(QPalette::Dark), colours.color(QPalette::Light));
        DrawEdge(painter, area, colours.color(QPalette::Shadow), colours.color(QPalette::Midlight));
    }
    DrawBevel(painter, area, FBevelOuter, FBevelWidth, colours);
    DrawBevel(painter, area, FBevelInner, FBevelWidth, colours);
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
