#include "ShellApi.h"

#include <QByteArray>
#include <QDesktopServices>
#include <QUrl>

// Qt's desktop services take no owner window, so Parent goes unused.
void ShellExecute(QWidget*, const String& Operation, const String& File)
{
    if (Operation != "Open")
        return;
    QDesktopServices::openUrl(QUrl::fromEncoded(QByteArray::fromStdString(File), QUrl::TolerantMode));
}
