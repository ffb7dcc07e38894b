// A dock with a toolbar whose buttons are bound to actions. In menu-bar mode
// the toolbar takes the window's menu keys before the main menu does.
#pragma once

#include <QPointer>
#include <QToolButton>
#include <QWidget>
#include <optional>

#include "Controls.h"

class QKeyEvent;
class TAction;
class TTBImageList;
class TTBToolbar;

// The band along the window's edge that holds the toolbars; its height
// follows their rows.
class TTBDock : public QWidget {
    Q_OBJECT
public:
    explicit TTBDock(QWidget* Parent = nullptr);
};

// A toolbar button that takes its action's caption, hint, image, enabled
// state and command, unless it has a caption or hint of its own.
class TTBItem : public QToolButton, public TObject {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ CaptionText WRITE SetCaptionText)
    Q_PROPERTY(QString Hint READ HintText WRITE SetHintText)
    Q_PROPERTY(TTBItemDisplayMode DisplayMode READ DisplayMode WRITE SetDisplayMode)

public:
    enum TTBItemDisplayMode { nbdmDefault, nbdmTextOnly, nbdmImageAndText };
    Q_ENUM(TTBItemDisplayMode)

    explicit TTBItem(QWidget* Parent = nullptr);

    TAction* Action() const noexcept { return FAction; }
    void SetAction(TAction* Action);
    void SetCaption(const String& Caption);
    void SetHint(const String& Hint);
    TTBItemDisplayMode DisplayMode() const noexcept { return FDisplayMode; }
    void SetDisplayMode(TTBItemDisplayMode DisplayMode);

    // The caption shown: the item's own, else its action's.
    String ShownCaption() const;
    // The key of the caption's access letter, the one after its "&", as the
    // platform reads it; 0 when there is none.
    int AccessKey() const;
    // Drawn highlighted while the toolbar's keyboard mode selects it.
    void SetSelected(bool Selected);
    // Takes the toolbar's images again.
    void UpdateImage();

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    QString CaptionText() const { return DisplayText(ShownCaption()); }
    void SetCaptionText(const QString& Caption) { SetCaption(ToUtf8(Caption)); }
    QString HintText() const { return DisplayText(ShownHint()); }
    String ShownHint() const;
    void SetHintText(const QString& Hint) { SetHint(ToUtf8(Hint)); }
    void SyncWithAction();
    TTBToolbar* Toolbar() const;
    const TTBImageList* Images() const;
    QIcon ActionImage() const;

    QPointer<TAction> FAction;
    std::optional<String> FCaption;
    std::optional<String> FHint;
    TTBItemDisplayMode FDisplayMode = nbdmDefault;
    bool FSelected = false;
};

class TTBSeparatorItem : public QWidget {
    Q_OBJECT
public:
    explicit TTBSeparatorItem(QWidget* Parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* Event) override;
};

// Holds its items in a flow layout, so that they wrap onto further rows when
// the window is too narrow.
//
// Menu-bar mode takes, in its own window only: Alt with an item's access
// letter, which runs that item at once; Alt with any other letter, which
// beeps; and Alt or F10 pressed alone, which selects the first item for the
// keyboard (arrows move, Enter or Space runs, Escape leaves).
class TTBToolbar : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool MenuBar READ MenuBar WRITE SetMenuBar)

public:
    explicit TTBToolbar(QWidget* Parent = nullptr);

    bool MenuBar() const noexcept { return FMenuBar; }
    void SetMenuBar(bool MenuBar);
    TTBImageList* Images() const noexcept { return FImages; }
    void SetImages(TTBImageList* Images);

    QList<TTBItem*> Items() const;
    bool InKeyboardMode() const noexcept { return FSelected != nullptr; }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    bool FilterKey(QKeyEvent& Key);
    bool FilterKeyRelease(QKeyEvent& Key);
    bool KeyboardModeKey(QKeyEvent& Key);
    void RunAccessKey(int Letter);
    void Run(TTBItem* Item);
    void EnterKeyboardMode();
    void LeaveKeyboardMode();
    void Select(TTBItem* Item);
    void SelectNext(int Step);

    bool FMenuBar = false;
    TTBImageList* FImages = nullptr;
    bool FAltAlone = false;
    QPointer<TTBItem> FSelected;
    QPointer<QWidget> FFocusBefore;
};
