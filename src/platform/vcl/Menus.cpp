#include "Menus.h"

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
    setText(DisplayText(FAction->Caption()));
    setToolTip(DisplayText(GetShortHint(FAction->Hint())));
    setEnabled(FAction->Enabled());
    const QPixmap image = FImages ? FImages->Image(FAction->ImageIndex()) : QPixmap();
    setIcon(image.isNull() ? QIcon() : QIcon(image));
}
