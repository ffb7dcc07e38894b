// Actions: a command with its caption, hint, image and enabled state, which
// every menu item and toolbar button bound to it follows.
#pragma once

#include <QIcon>
#include <QObject>

#include "Controls.h"

// The part of a hint before its vertical bar, which tooltips show.
String GetShortHint(const String& Hint);

// What a control bound to an action shows of it.
struct TActionLook {
    String Caption;
    String Hint;
    bool Enabled = true;
    QIcon Image;
};

// Puts Look on a menu item's QAction or a toolbar button: the caption with
// its access letter, the hint's short part as the tooltip, the enabled
// state and the image.
template <class TControl>
void ShowActionLook(TControl& Control, const TActionLook& Look)
{
    Control.setText(DisplayText(Look.Caption));
    Control.setToolTip(DisplayText(GetShortHint(Look.Hint)));
    Control.setEnabled(Look.Enabled);
    Control.setIcon(Look.Image);
}

class TAction : public QObject, public TObject {
    Q_OBJECT
public:
    explicit TAction(QObject* Owner);

    const String& Category() const noexcept { return FCategory; }
    void SetCategory(const String& Category) { FCategory = Category; }
    const String& Caption() const noexcept { return FCaption; }
    void SetCaption(const String& Caption);
    const String& Hint() const noexcept { return FHint; }
    void SetHint(const String& Hint);
    int ImageIndex() const noexcept { return FImageIndex; }
    void SetImageIndex(int ImageIndex);
    bool Enabled() const noexcept { return FEnabled; }
    void SetEnabled(bool Enabled);

    // Runs the action as its items do; a disabled action does nothing and gives false.
    bool Execute();

    TNotifyEvent OnExecute;

signals:
    void Changed();

protected:
    // What the action does when no OnExecute handler is bound.
    virtual void ExecuteTarget() {}

private:
    String FCategory;
    String FCaption;
    String FHint;
    int FImageIndex = -1;
    bool FEnabled = true;
};

// The ready-made exit action: closes the application's main form.
class TFileExit : public TAction {
    Q_OBJECT
public:
    using TAction::TAction;

protected:
    void ExecuteTarget() override;
};

// Holds a form's actions.
class TActionList : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
};
