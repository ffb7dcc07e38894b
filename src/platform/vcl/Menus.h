// The main menu and its items bound to actions.
#pragma once

#include <QAction>
#include <QMenuBar>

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

// The window's menu bar, opened with the mouse. A menu closed with Escape
// gives the keyboard back to the control that had it, instead of leaving it
// with a menu bar that shows no selected title.
class TMainMenu : public QMenuBar {
    Q_OBJECT
public:
    explicit TMainMenu(QWidget* Parent = nullptr);

protected:
    void focusInEvent(QFocusEvent* Event) override;
};
