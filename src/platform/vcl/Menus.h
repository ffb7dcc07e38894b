// Menu items bound to actions.
#pragma once

#include <QAction>

class QMenu;
class TAction;
class TTBImageList;

// A menu entry that takes its action's caption, hint, enabled state and, from
// the menu's image list, its image; choosing it executes the action.
class TMenuItem : public QAction {
    Q_OBJECT
public:
    // Appends the item to Menu.
    TMenuItem(QMenu* Menu, TAction* Action, const TTBImageList* Images);

    TAction* Action() const noexcept { return FAction; }

private:
    void SyncWithAction();

    TAction* FAction;
    const TTBImageList* FImages;
};
