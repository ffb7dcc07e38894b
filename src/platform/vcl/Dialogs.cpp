#include "Dialogs.h"

#include <QFile>
#include <QFileDialog>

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
