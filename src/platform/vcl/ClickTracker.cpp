/*
 * Turns Qt mouse events into calls of the bound handlers, passed through DispatchEvent. Pressed
 * sets FPressed on a left press and the next left release takes it back, so a click needs both.
 * DoubleClicked leaves the flag alone, so the release that follows it adds no OnClick.
 */
#include "ClickTracker.h"

#include <QMouseEvent>
#include <QWidget>
#include <utility>

#include "Forms.h"

namespace {

TMouseButton MouseButtonOf(Qt::MouseButton Button)
{
    switch (Button) {
    case Qt::RightButton:
        return mbRight;
    case Qt::MiddleButton:
        return mbMiddle;
    default:
        return mbLeft;
    }
}

} // namespace

void TClickTracker::Pressed(TObject* Sender, const QMouseEvent& Event)
{
    if (Event.button() == Qt::LeftButton)
        FPressed = true;
    MouseDown(Sender, Event, 0);
}

void TClickTracker::Released(TObject* Sender, const QWidget& Control, const QMouseEvent& Event)
{
    const QPoint at = Event.position().toPoint();
    const bool over = Control.rect().contains(at);
    // The exchange is reached only for the left button, so a right release during a left press
    // keeps the click pending. The flag is cleared before a handler runs.
    const bool pressed = Event.button() == Qt::LeftButton && std::exchange(FPressed, false);
    if (OnMouseUp && (over || pressed)) {
        const TMouseButton button = MouseButtonOf(Event.button());
        // Qt leaves the released button out of buttons(), so a left release carries no ssLeft.
        const TShiftState shift = ShiftStateOf(Event.modifiers(), Event.buttons());
        DispatchEvent([&](TObject* From) { OnMouseUp(From, button, shift, at.x(), at.y()); }, Sender);
    }
    if (pressed && over)
        DispatchEvent(OnClick, Sender);
}

// No press handling, so no second click.
void TClickTracker::DoubleClicked(TObject* Sender, const QMouseEvent& Event)
{
    if (Event.button() == Qt::LeftButton)
        DispatchEvent(OnDblClick, Sender);
    MouseDown(Sender, Event, ssDouble);
}

void TClickTracker::MouseDown(TObject* Sender, const QMouseEvent& Event, TShiftState Extra) const
{
    if (!OnMouseDown)
        return;
    const TMouseButton button = MouseButtonOf(Event.button());
    const TShiftState shift = ShiftStateOf(Event.modifiers(), Event.buttons()) | Extra;
    const QPoint at = Event.position().toPoint();
    DispatchEvent([&](TObject* From) { OnMouseDown(From, button, shift, at.x(), at.y()); }, Sender);
}
