// The program: starts the application with the main window and the about box.
#include <QApplication>
#include <QIcon>

#include "Forms.h"
#include "Product.h"
#include "about.h"
#include "main.h"

namespace {

// The program's version record and icon.
void ApplyVersionRecord()
{
    QCoreApplication::setApplicationName(QString::fromUtf8(product::ProductName));
    QCoreApplication::setApplicationVersion(QString::fromUtf8(product::FileVersion));
    QCoreApplication::setOrganizationName(QString::fromUtf8(product::MakerName));
    QGuiApplication::setDesktopFileName(QStringLiteral("quorvant"));
    QIcon icon;
    for (const char* size : {"16", "32", "48"})
        icon.addFile(QStringLiteral(":/icons/quorvant-%1.png").arg(QLatin1String(size)));
    QApplication::setWindowIcon(icon);
}

} // namespace

int main()
{
    TApplication program;
    Application->Initialize();
    ApplyVersionRecord();
    Application->SetTitle(product::ProductTitle);
    Application->CreateForm(FormQuorvant);
    Application->CreateForm(AboutBox);
    Application->Run();
    return 0;
}
