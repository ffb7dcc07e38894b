// The application object and its event dispatch, forms and the screen cursor.
#pragma once

#include <QMainWindow>
#include <memory>

#include "Controls.h"

class QApplication;
class TForm;

class TApplication : public TComponent {
public:
    // Becomes the program's one application object, Application.
    TApplication();
    ~TApplication() override;

    // Starts the windowing system for this program; takes no command line.
    void Initialize();

    const String& Title() const noexcept { return FTitle; }
    void SetTitle(const String& Title) { FTitle = Title; }

    // Creates a form owned by the application; the first one becomes the main form.
    template <class TFormClass>
    void CreateForm(TFormClass*& Reference)
    {
        Reference = new TFormClass(this);
        if (!FMainForm)
            FMainForm = Reference;
    }
    TForm* MainForm() const noexcept { return FMainForm; }

    // Shows the main form and runs the message loop until the main form
    // closes; then frees the forms.
    void Run();
    void Terminate();

    // Runs an event handler; an exception that leaves it is shown in the error box.
    template <class THandler>
    void Dispatch(THandler&& Handler) noexcept;

    // The error box: the message with its full stop, captioned with the title.
    void ShowException(const String& Message);

private:
    friend class TForm;
    void FormDestroyed(TForm* Form) noexcept;
    void DestroyComponents() noexcept;

    String FTitle;
    TForm* FMainForm = nullptr;
    int FArgc = 1;
    char FProgramName[9] = "quorvant";
    char* FArgv[2] = {FProgramName, nullptr};
    std::unique_ptr<QApplication> FQtApplication;
};

extern TApplication* Application;

// Runs an event handler for Sender; an exception that leaves it goes to the application's error box.
void DispatchEvent(const TNotifyEvent& Handler, TObject* Sender) noexcept;

// Adds a full stop unless the last character is one or has a lower code.
String WithFullStop(String Message);

template <class THandler>
void TApplication::Dispatch(THandler&& Handler) noexcept
{
    try {
        Handler();
    } catch (const Exception& E) {
        ShowException(E.Message());
    } catch (const std::bad_alloc&) {
        ShowException(EOutOfMemory().Message());
    } catch (const std::exception& E) {
        ShowException(E.what());
    }
}

// A top-level window that is a component: its owner frees it, and it frees
// the components it owns before Qt deletes its child widgets.
class TForm : public QMainWindow, public TComponent {
    Q_OBJECT
public:
    enum TPosition { poDesigned, poScreenCenter, poOwnerFormCenter };
    enum TFormBorderStyle { bsSizeable, bsDialog };

    explicit TForm(TComponent* AOwner);
    ~TForm() override;

    // Visible, also out of a minimised state, in front of the program's other
    // windows and active.
    void Show();
    // The ordinary close: the main form ends the program, any other form hides.
    void Close();

    void SetPosition(TPosition Position) { FPosition = Position; }
    void SetBorderStyle(TFormBorderStyle BorderStyle);
    void SetCaption(const String& Caption);
    // Sizes the window so that the area below its menu bar is Width by Height.
    void SetClientSize(int Width, int Height);

    void setVisible(bool Visible) override;

protected:
    void closeEvent(QCloseEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void PlaceOnFirstShowing();
    void PlaceCentred();
    QPoint CentredOver(const QRect& Reference, const QMargins& Frame) const;
    bool ClickDefaultButton();

    TPosition FPosition = poDesigned;
    TFormBorderStyle FBorderStyle = bsSizeable;
    bool FShownBefore = false;
    bool FAwaitingFrame = false;
    QMargins FPlacedByFrame;
};

// The form that a control placed on Parent belongs to, or null.
TForm* FormOf(QWidget* Parent);

// The cursor over all of the application's windows.
class TScreen {
public:
    TCursor Cursor() const noexcept { return FCursor; }
    void SetCursor(TCursor Cursor);

private:
    TCursor FCursor = crDefault;
};

extern TScreen* Screen;
