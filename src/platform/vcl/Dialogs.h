// The file-open dialog.
#pragma once

#include <QObject>

#include "Controls.h"

class QWidget;

// Qt's own file dialog rather than the desktop's, with every default: no
// filter, the default title, and a name that need not exist.
class TOpenDialog : public QObject {
    Q_OBJECT
public:
    explicit TOpenDialog(QWidget* Owner);

    // Runs the dialog modally; true when the user picked a file.
    bool Execute();

    // The picked file's full path in the file system's bytes; the next
    // showing offers it again.
    const String& FileName() const noexcept { return FFileName; }

private:
    QWidget* FOwner;
    String FFileName;
};
