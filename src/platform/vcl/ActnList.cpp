/*
 * Keeps an action's properties, where the setters here store first and emit Changed afterwards,
 * and runs the action through Application's Dispatch.
 */
#include "ActnList.h"

#include "Forms.h"

// Without a bar, find gives npos and the whole hint is returned.
String GetShortHint(const String& Hint) { return Hint.substr(0, Hint.find('|')); }

TAction::TAction(QObject* Owner) : QObject(Owner) {}

void TAction::SetCaption(const String& Caption)
{
    FCaption = Caption;
    emit Changed();
}

void TAction::SetHint(const String& Hint)
{
    FHint = Hint;
    emit Changed();
}

void TAction::SetImageIndex(int ImageIndex)
{
    FImageIndex = ImageIndex;
    emit Changed();
}

void TAction::SetEnabled(bool Enabled)
{
    if (Enabled == FEnabled)
        return;
    FEnabled = Enabled;
    emit Changed();
}

bool TAction::Execute()
{
    if (!FEnabled || !Application)
        return false;
    Application->Dispatch([this] {
        if (OnExecute)
            OnExecute(this);
        else
            ExecuteTarget();
    });
    // True means that the action was dispatched, even if no handler was bound.
    return true;
}

void TFileExit::ExecuteTarget()
{
    if (TForm* form = Application->MainForm())
        form->Close();
}
