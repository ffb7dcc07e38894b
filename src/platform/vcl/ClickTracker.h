// The mouse events of a control: press, release, click and double click.
#pragma once

#include "Controls.h"

class QMouseEvent;
class QWidget;

// Turns the presses and releases that reach a control into its events: a left
// press and release that both fall on the control make a click; the second
// press of a double click fires OnDblClick and OnMouseDown with ssDouble, and
// starts no click. OnMouseUp fires for a release over the control or one that
// ends a left press on it.
class TClickTracker {
public:
    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;

protected:
    void Pressed(TObject* Sender, const QMouseEvent& Event);
    void Released(TObject* Sender, const QWidget& Control, const QMouseEvent& Event);
    void DoubleClicked(TObject* Sender, const QMouseEvent& Event);

private:
    void MouseDown(TObject* Sender, const QMouseEvent& Event, TShiftState Extra) const;

    bool FPressed = false;
};

// A Qt control whose mouse input goes to its click tracker; Control, the class
// derived from it, is the events' sender.
template <class Control, class QtBase>
class TClickable : public QtBase, public TClickTracker {
public:
    using QtBase::QtBase;

protected:
    void mousePressEvent(QMouseEvent* Event) override { Pressed(Sender(), *Event); }
    void mouseReleaseEvent(QMouseEvent* Event) override { Released(Sender(), *this, *Event); }
    void mouseDoubleClickEvent(QMouseEvent* Event) override { DoubleClicked(Sender(), *Event); }

private:
    TObject* Sender() { return static_cast<Control*>(this); }
};
