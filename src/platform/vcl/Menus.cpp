#include "Menus.h"

#include <QApplication>
#include <QFocusEvent>
#include <QMenu>

#include "ActnList.h"
#include "ImgList.h"

TMenuItem::TMenuItem(QMenu* Menu, TAction* Action, const TTBImageList* Images)
    : QAction(Menu), FAction(Action), FImages(Images)
{
    Menu->addAction(this);
    connect(FAction, &TAction::Changed, this, &TMenuItem::SyncWithAction);
    connect(this, &QAction::triggered, FAction, [this] { FAction->Execute(); });
    SyncWithAction();
}

void TMenuItem::SyncWithAction()
{
    const QPixmap image = FImages ? FImages->Image(FAction->ImageIndex()) : QPixmap();
    ShowActionLook(*this,
                   {FAction->Caption(), FAction->Hint(), FAction->Enabled(), image.isNull() ? QIcon() : QIcon(image)});
}

TMainMenu::TMainMenu(QWidget* Parent) : QMenuBar(Parent) {}

// Escape in an open menu closes it and hands the keyboard to the menu bar;
// a second Escape, sent here, leaves the menu bar for the control before it.
void TMainMenu::focusInEvent(QFocusEvent* Event)
{
    QMenuBar::focusInEvent(Event);
    if (Event->reason() != Qt::MenuBarFocusReason)
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!hasFocus() || QApplication::activePopupWidget())
                return;
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QMenuBar::keyPressEvent(&escape);
        },
        Qt::QueuedConnection);
}
