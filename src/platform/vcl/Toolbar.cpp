/*
 * Each item mirrors its action: a change in the action, the item's own texts or the toolbar's
 * images ends in SyncWithAction, which shows the whole look afresh. A toolbar in menu-bar mode
 * filters the application's events; eventFilter picks out those of its own window and passes key
 * presses to FilterKey and releases to FilterKeyRelease. These run an item by its letter or switch
 * the keyboard mode. That mode is on exactly while FSelected is set, and FFocusBefore remembers
 * where the focus returns when it ends.
 */
#include "Toolbar.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLayout>
#include <QStyleOptionToolButton>
#include <QStylePainter>

#include "ActnList.h"
#include "ImgList.h"

namespace {

// A letter of any script: Qt names such a key by its upper-case character.
bool IsLetter(const QKeyEvent& Key)
{
    const int key = Key.key();
    // Qt's codes for keys without a character start at Key_Escape, 0x01000000. Below that the code
    // is a character's, so Key_A, 0x41, passes and Key_F10 does not.
    return key > 0 && key < Qt::Key_Escape && QChar::isLetter(static_cast<char32_t>(key));
}

bool IsAltLetter(const QKeyEvent& Key)
{
    const auto modifiers = Key.modifiers();
    // With Ctrl or Meta held as well, the key is no access key: Alt+F counts, Ctrl+Alt+F does not.
    return IsLetter(Key) && (modifiers & Qt::AltModifier) && !(modifiers & (Qt::ControlModifier | Qt::MetaModifier));
}

bool IsPlainLetter(const QKeyEvent& Key)
{
    // Shift is not tested, so Shift+F counts as a plain F.
    return IsLetter(Key) && !(Key.modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier));
}

} // namespace

// ---- TTBDock ------------------------------------------------------------------------

TTBDock::TTBDock(QWidget* Parent) : QWidget(Parent) {}

// ---- TTBItem ------------------------------------------------------------------------

TTBItem::TTBItem(QWidget* Parent) : QToolButton(Parent)
{
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    SetDisplayMode(nbdmDefault);
    connect(this, &QToolButton::clicked, this, [this] {
        if (FAction)
            FAction->Execute();
    });
}

void TTBItem::SetAction(TAction* Action)
{
    // Without this, the former action's changes would go on refreshing the item.
    if (FAction)
        disconnect(FAction, nullptr, this, nullptr);
    FAction = Action;
    if (FAction)
        connect(FAction, &TAction::Changed, this, &TTBItem::SyncWithAction);
    SyncWithAction();
}

void TTBItem::SetCaption(const String& Caption)
{
    FCaption = Caption;
    SyncWithAction();
}

void TTBItem::SetHint(const String& Hint)
{
    FHint = Hint;
    SyncWithAction();
}

void TTBItem::SetDisplayMode(TTBItemDisplayMode DisplayMode)
{
    FDisplayMode = DisplayMode;
    // DisplayMode is the index here, so the order must follow TTBItemDisplayMode.
    static constexpr Qt::ToolButtonStyle Styles[] = {Qt::ToolButtonIconOnly, Qt::ToolButtonTextOnly,
                                                     Qt::ToolButtonTextBesideIcon};
    setToolButtonStyle(Styles[DisplayMode]);
}

String TTBItem::ShownCaption() const
{
    // An own caption wins even when it is empty; only an item whose caption was never set falls
    // back on its action.
    if (FCaption)
        return *FCaption;
    // FAction is a QPointer and turns null when the action is destroyed, so it is tested at each
    // use.
    const TAction* action = FAction;
    return action ? action->Caption() : String();
}

String TTBItem::ShownHint() const
{
    if (FHint)
        return *FHint;
    const TAction* action = FAction;
    return action ? action->Hint() : String();
}

int TTBItem::AccessKey() const
{
    const QKeySequence mnemonic = QKeySequence::mnemonic(DisplayText(ShownCaption()));
    // For "&File" the mnemonic is Alt+F. Taking key() drops the Alt and leaves Key_F, which can be
    // compared directly with a key event's key().
    return mnemonic.isEmpty() ? 0 : mnemonic[0].key();
}

void TTBItem::SyncWithAction()
{
    const TAction* action = FAction;
    // An item without an action counts as enabled.
    ShowActionLook(*this, {ShownCaption(), ShownHint(), !action || action->Enabled(), ActionImage()});
    if (const TTBImageList* images = Images(); images && action)
        setIconSize(QSize(images->Size(), images->Size()));
}

TTBToolbar* TTBItem::Toolbar() const { return qobject_cast<TTBToolbar*>(parentWidget()); }

const TTBImageList* TTBItem::Images() const
{
    const TTBToolbar* toolbar = Toolbar();
    return toolbar ? toolbar->Images() : nullptr;
}

// The toolbar's image for the action's number, and its highlighted
// counterpart for the pointer's hover.
QIcon TTBItem::ActionImage() const
{
    const TTBImageList* images = Images();
    const TAction* action = FAction;
    if (!images || !action)
        return {};
    QIcon icon;
    icon.addPixmap(images->Image(action->ImageIndex()), QIcon::Normal);
    if (const TTBImageList* hot = images->HotImages())
        icon.addPixmap(hot->Image(action->ImageIndex()), QIcon::Active);
    return icon;
}

void TTBItem::UpdateImage() { SyncWithAction(); }

void TTBItem::SetSelected(bool Selected)
{
    FSelected = Selected;
    update();
}

void TTBItem::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // A selected item borrows the look it has under the pointer; a disabled one can be selected
    // but shows no highlight.
    if (FSelected && isEnabled())
        option.state |= QStyle::State_MouseOver | QStyle::State_Raised;
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
}

// ---- TTBSeparatorItem -------------------------------------------------------------

TTBSeparatorItem::TTBSeparatorItem(QWidget* Parent) : QWidget(Parent) {}

QSize TTBSeparatorItem::sizeHint() const
{
    return {style()->pixelMetric(QStyle::PM_ToolBarSeparatorExtent, nullptr, this), 24};
}

void TTBSeparatorItem::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    // The state names the toolbar's direction: in a horizontal toolbar the style draws an upright
    // separator.
    option.state |= QStyle::State_Horizontal;
    style()->drawPrimitive(QStyle::PE_IndicatorToolBarSeparator, &option, &painter, this);
}

// ---- TTBToolbar -----------------------------------------------------------------------

TTBToolbar::TTBToolbar(QWidget* Parent) : QWidget(Parent) {}

void TTBToolbar::SetMenuBar(bool MenuBar)
{
    if (MenuBar == FMenuBar)
        return;
    FMenuBar = MenuBar;
    // Key events go to whichever widget has the focus, so the filter sits on the application and
    // eventFilter sorts out the other windows.
    if (FMenuBar)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

void TTBToolbar::SetImages(TTBImageList* Images)
{
    FImages = Images;
    for (TTBItem* item : Items())
        item->UpdateImage();
}

QList<TTBItem*> TTBToolbar::Items() const
{
    QList<TTBItem*> items;
    if (const QLayout* rows = layout()) {
        // Layout order is the order in which the arrows move and letters are searched. The cast
        // leaves out separators.
        for (int i = 0; i < rows->count(); ++i)
            if (auto* item = qobject_cast<TTBItem*>(rows->itemAt(i)->widget()))
                items.append(item);
    }
    return items;
}

bool TTBToolbar::eventFilter(QObject* Watched, QEvent* Event)
{
    const QEvent::Type type = Event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress && type != QEvent::KeyRelease &&
        type != QEvent::MouseButtonPress && type != QEvent::WindowDeactivate)
        return false;
    // Key events also pass through the window's QWindow object, which is no widget. Testing for a
    // widget first skips that pass and makes the cast valid.
    if (!Watched->isWidgetType() || static_cast<QWidget*>(Watched)->window() != window() || !isVisible())
        return false;

    switch (type) {
    case QEvent::ShortcutOverride: {
        // Taken here, the keys reach neither a shortcut nor the main menu's own Alt handling.
        auto& key = static_cast<QKeyEvent&>(*Event);
        if (key.key() != Qt::Key_Alt && !IsAltLetter(key) && !InKeyboardMode())
            return false;
        // Accepting a ShortcutOverride makes Qt deliver the key as an ordinary KeyPress, which
        // then arrives at FilterKey.
        key.accept();
        return true;
    }
    case QEvent::KeyPress:
        return FilterKey(static_cast<QKeyEvent&>(*Event));
    case QEvent::KeyRelease:
        return FilterKeyRelease(static_cast<QKeyEvent&>(*Event));
    default:
        // A mouse press or the loss of the window ends the mode and cancels a held Alt, so
        // releasing Alt after a click does not select an item. The event itself goes on to its
        // receiver.
        FAltAlone = false;
        LeaveKeyboardMode();
        return false;
    }
}

bool TTBToolbar::FilterKey(QKeyEvent& Key)
{
    if (Key.key() == Qt::Key_Alt) {
        // Alt only arms the flag here; the release decides. Pressing Alt, then F, clears it again,
        // so letting go of Alt does nothing more. Repeats are skipped, or a held Alt would arm it
        // anew after another key.
        if (!Key.isAutoRepeat())
            FAltAlone = true;
        return true;
    }
    FAltAlone = false;
    if (IsAltLetter(Key)) {
        RunAccessKey(Key.key());
        return true;
    }
    if (Key.key() == Qt::Key_F10 && (Key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        InKeyboardMode() ? LeaveKeyboardMode() : EnterKeyboardMode();
        return true;
    }
    // KeyboardModeKey returns true for every key, so nothing typed in keyboard mode reaches the
    // focused widget.
    return InKeyboardMode() && KeyboardModeKey(Key);
}

bool TTBToolbar::FilterKeyRelease(QKeyEvent& Key)
{
    if (Key.key() != Qt::Key_Alt)
        return false;
    // The exchange reads and clears the flag in one step, so one press of Alt toggles the mode at
    // most once.
    if (!Key.isAutoRepeat() && std::exchange(FAltAlone, false))
        InKeyboardMode() ? LeaveKeyboardMode() : EnterKeyboardMode();
    return true;
}

bool TTBToolbar::KeyboardModeKey(QKeyEvent& Key)
{
    switch (Key.key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        SelectNext(-1);
        return true;
    case Qt::Key_Right:
    case Qt::Key_Down:
        SelectNext(1);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        Run(FSelected);
        return true;
    case Qt::Key_Escape:
        LeaveKeyboardMode();
        return true;
    default:
        if (IsPlainLetter(Key))
            RunAccessKey(Key.key());
        return true;
    }
}

void TTBToolbar::RunAccessKey(int Letter)
{
    for (TTBItem* item : Items()) {
        // A hidden or disabled item does not end the search; a later item with the same letter can
        // still run. The beep means that none could.
        if (item->isVisible() && item->AccessKey() == Letter && item->isEnabled()) {
            Run(item);
            return;
        }
    }
    QApplication::beep();
}

void TTBToolbar::Run(TTBItem* Item)
{
    // The mode ends before the click, so the command runs with the focus back where it was. Item
    // is a plain pointer, so it outlasts the clearing of FSelected.
    LeaveKeyboardMode();
    if (Item && Item->isEnabled())
        Item->click();
}

void TTBToolbar::EnterKeyboardMode()
{
    const QList<TTBItem*> items = Items();
    if (items.isEmpty())
        return;
    // This must be read before Select, which moves the focus to the item.
    FFocusBefore = QApplication::focusWidget();
    Select(items.first());
}

void TTBToolbar::LeaveKeyboardMode()
{
    // Outside keyboard mode nothing happens, so an ordinary click in the window does not move the
    // focus.
    if (!FSelected)
        return;
    FSelected->SetSelected(false);
    FSelected = nullptr;
    if (FFocusBefore)
        FFocusBefore->setFocus(Qt::MenuBarFocusReason);
}

void TTBToolbar::Select(TTBItem* Item)
{
    if (FSelected)
        FSelected->SetSelected(false);
    FSelected = Item;
    Item->SetSelected(true);
    // The items' NoFocus policy bars only Tab and clicks; setFocus still works on them.
    Item->setFocus(Qt::MenuBarFocusReason);
}

void TTBToolbar::SelectNext(int Step)
{
    const QList<TTBItem*> items = Items();
    const auto count = items.size();
    if (count == 0)
        return;
    const auto at = items.indexOf(FSelected.data());
    // Adding count keeps the sum from going negative, so the selection wraps both ways: of three
    // items, Left from 0 gives (0 - 1 + 3) % 3 = 2 and Right from 2 gives (2 + 1 + 3) % 3 = 0. A
    // selection not in the list counts as the first item.
    Select(items.at(((at < 0 ? 0 : at) + Step + count) % count));
}
