// The file-open dialog and the error box.
#pragma once

#include <QMessageBox>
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

// A message box whose fixed size the window manager keeps at every scale.
// Qt asks for a window's device size in steps of the scale rounded to whole
// pixels, and a manager that honours the steps rounds the size down to one:
// at 1.5 a box 86 pixels high would get 128 device pixels, 85 pixels, and
// its label would lose the bottom of its last line. The box takes the
// smallest size from its own up that comes back whole.
class TMessageBox : public QMessageBox {
    Q_OBJECT
public:
    using QMessageBox::QMessageBox;

protected:
    bool event(QEvent* Event) override;

private:
    void KeepSteadySize();
};

// The smallest length from Length up whose device pixels at Scale are a
// whole number of the window manager's steps and give Length back.
int SteadyLength(int Length, qreal Scale);
