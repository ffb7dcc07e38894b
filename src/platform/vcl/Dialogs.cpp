/*
 * Wraps two Qt dialogs: a file picker that remembers its last choice and a message box that
 * corrects its own size. Execute changes FFileName only on acceptance, so a cancelled run keeps
 * the former name. The box lets Qt handle each event first; KeepSteadySize then passes both sides
 * through SteadyLength.
 */
#include "Dialogs.h"

#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <algorithm>

TOpenDialog::TOpenDialog(QWidget* Owner) : QObject(Owner), FOwner(Owner) {}

bool TOpenDialog::Execute()
{
    QFileDialog dialog(FOwner);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (!FFileName.empty())
        dialog.selectFile(QFile::decodeName(QByteArray::fromStdString(FFileName)));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return false;
    FFileName = FileNameBytes(chosen.first());
    return true;
}

int SteadyLength(int Length, qreal Scale)
{
    const int step = std::max(1, qRound(Scale));
    // At 1.5 the step is 2: 86 gives 129 and 87 gives 131, both odd, while 88 gives 132, which
    // divides back to 88.
    for (int length = Length; length < Length + 4 * step * step; ++length) {
        const int pixels = qRound(length * Scale);
        if (pixels % step == 0 && qRound(pixels / Scale) == length)
            return length;
    }
    return Length;
}

bool TMessageBox::event(QEvent* Event)
{
    const bool handled = QMessageBox::event(Event);
    // The events after which the box has set its fixed size again.
    switch (Event->type()) {
    case QEvent::Show:
    case QEvent::LayoutRequest:
    case QEvent::FontChange:
    case QEvent::StyleChange:
        KeepSteadySize();
        break;
    default:
        break;
    }
    return handled;
}

void TMessageBox::KeepSteadySize()
{
    // Equal limits mark a fixed size; a box that can be resized is left alone.
    if (minimumSize() != maximumSize())
        return;
    const qreal scale = devicePixelRatioF();
    const QSize steady(SteadyLength(width(), scale), SteadyLength(height(), scale));
    if (steady != size())
        setFixedSize(steady);
}
