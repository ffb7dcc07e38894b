// The about box: its layout, where it comes up, how it hides, and its logo link.
#include <QApplication>
#include <QStyleHints>
#include <QTest>
#include <gtest/gtest.h>

#include "ExpectedTexts.h"
#include "GuiTestSupport.h"
#include "LinkLabel.h"
#include "about.h"
#include "main.h"

namespace {

using guitest::ClickAt;
using guitest::UrlRecorder;

// The tests open the box with the main window's own command and judge it by what a user could see:
// its place, its focus and the addresses it opens.
class AboutBox : public guitest::WindowsTest {
protected:
    void ShowAbout()
    {
        Main()->actAbout->Execute();
        // Focus and key checks need an active window, hence the wait. A failure here leaves only
        // this helper; the calling test runs on.
        ASSERT_TRUE(QTest::qWaitForWindowActive(About()));
    }

    QPoint CentredOverMain() const
    {
        // Both sizes include the window frame. With the main frame at left 100 and 800 wide, a box
        // frame of 460 belongs at 100 + 170 = 270.
        const QRect main = Main()->frameGeometry();
        const QSize box = About()->frameGeometry().size();
        return {std::max(0, main.left() + (main.width() - box.width()) / 2),
                std::max(0, main.top() + (main.height() - box.height()) / 2)};
    }
};

TEST_F(AboutBox, ShowsTheProductTheLogoAndTheLinkInAFixedDialogFrame)
{
    ShowAbout();
    TAboutBox& box = *About();
    EXPECT_EQ(box.windowTitle().toStdString(), "About Quorvant");
    EXPECT_EQ(box.size(), QSize(460, 170));
    // Equal minimum and maximum sizes are what keep the user from resizing the box.
    EXPECT_EQ(box.minimumSize(), box.maximumSize());
    EXPECT_FALSE(box.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(box.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(box.Version->Caption(), "Version:");
    EXPECT_EQ(box.Label1->Caption(), expected::Title);
    EXPECT_EQ(box.ProductName->Caption(), "Web address:");
    EXPECT_EQ(box.LinkLabel1->Caption(), expected::WebHost);
    EXPECT_EQ(box.LinkLabel1->HyperLink(), expected::WebHost);
    EXPECT_EQ(box.LinkLabel1->LinkType(), lthttp);
    EXPECT_TRUE(box.OKButton->isDefault());
    // The picture's rectangle and its control differ on purpose in this check: the picture is one
    // pixel narrower and two pixels taller.
    EXPECT_EQ(box.Image1->PictureRect(), QRect(0, 0, 440, 110));
    EXPECT_EQ(box.Image1->size(), QSize(441, 108));
    EXPECT_EQ(box.Image1->pos(), QPoint(2, 2));
}

TEST_F(AboutBox, ComesUpCentredOverTheMainWindowAndLaterWhereItLastStood)
{
    ShowAbout();
    EXPECT_TRUE(About()->isVisible());
    EXPECT_EQ(QApplication::activeWindow(), About());
    EXPECT_EQ(About()->frameGeometry().topLeft(), CentredOverMain());

    // A place away from the centre shows that the second opening keeps the position instead of
    // centring again.
    const QPoint dragged(23, 41);
    About()->move(dragged);
    About()->OKButton->click();
    EXPECT_FALSE(About()->isVisible());
    ShowAbout();
    EXPECT_EQ(About()->pos(), dragged);
}

TEST_F(AboutBox, ANegativeCentredCoordinateBecomesZero)
{
    Main()->move(-200, -150);
    // The move has to take effect before the frame's geometry is read.
    QApplication::processEvents();
    // Confirms the premise of the test: a main frame 800 wide at -200 gives -200 + 170 = -30. A
    // frame wide enough to bring this to zero or more would prove nothing.
    ASSERT_LT(Main()->frameGeometry().left() + (Main()->frameGeometry().width() - 460) / 2, 0);
    ShowAbout();
    EXPECT_EQ(About()->frameGeometry().topLeft(), QPoint(0, 0));
}

TEST_F(AboutBox, TheAboutCommandAgainBringsTheSameBoxToTheFront)
{
    ShowAbout();
    const QPoint place = About()->pos();
    // With the main window in front, the second command has to bring the box forward itself.
    Main()->Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Main()));
    ShowAbout();
    EXPECT_EQ(About()->pos(), place);
    int boxes = 0;
    // The list of top-level widgets includes hidden ones, so a second box would be counted even if
    // it were not on screen.
    for (QWidget* window : QApplication::topLevelWidgets())
        boxes += dynamic_cast<TAboutBox*>(window) != nullptr;
    EXPECT_EQ(boxes, 1);
}

TEST_F(AboutBox, TheAboutCommandBringsBackAMinimisedBoxWhereItStood)
{
    ShowAbout();
    const QPoint place = About()->pos();
    About()->setWindowState(Qt::WindowMinimized);
    Main()->Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Main()));
    // Makes sure the box is still minimised, so that the command is what restores it.
    ASSERT_TRUE(About()->windowState() & Qt::WindowMinimized);

    ShowAbout();
    EXPECT_FALSE(About()->windowState() & Qt::WindowMinimized);
    EXPECT_TRUE(About()->isVisible());
    EXPECT_EQ(QApplication::activeWindow(), About());
    EXPECT_EQ(About()->pos(), place);
}

TEST_F(AboutBox, EnterWithoutModifiersHidesItLikeOkAndEscapeDoesNothing)
{
    // Enter on the keypad carries KeypadModifier by nature and must still count as unmodified,
    // unlike Shift, Ctrl or Alt.
    const struct {
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
        bool Hides;
    } cases[] = {
        {Qt::Key_Return, Qt::NoModifier, true},
        {Qt::Key_Enter, Qt::KeypadModifier, true},
        {Qt::Key_Return, Qt::ShiftModifier, false},
        {Qt::Key_Return, Qt::ControlModifier, false},
        {Qt::Key_Return, Qt::AltModifier, false},
        {Qt::Key_Escape, Qt::NoModifier, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QKeySequence(c.Key | c.Modifiers).toString().toStdString());
        // An earlier case may have hidden the box, so each round opens it again; if it is still
        // up, the command only activates it.
        ShowAbout();
        // The key goes to the focused widget, so this also rules out a null one.
        ASSERT_EQ(QApplication::focusWidget(), About()->OKButton);
        QTest::keyClick(QApplication::focusWidget(), c.Key, c.Modifiers);
        EXPECT_EQ(About()->isVisible(), !c.Hides);
    }
}

TEST_F(AboutBox, TheCloseBoxHidesItAndTheSameBoxComesBack)
{
    ShowAbout();
    TAboutBox* box = About();
    // close() returns true when the window accepts it. The comparison below then shows that the
    // box was hidden and not replaced.
    EXPECT_TRUE(box->close());
    EXPECT_FALSE(box->isVisible());
    ShowAbout();
    EXPECT_EQ(About(), box);
    EXPECT_TRUE(box->isVisible());
}

TEST_F(AboutBox, OnlyTheOkButtonTakesTheFocus)
{
    ShowAbout();
    // With a single widget in the tab order, Tab comes round to that same widget.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), About()->OKButton);
}

TEST_F(AboutBox, EachLogoClickOpensTheMakersAddressOnceAndTheBoxStays)
{
    UrlRecorder recorder;
    ShowAbout();
    ClickAt(*About()->Image1, QPoint(100, 50));
    EXPECT_EQ(recorder.Urls, QList<QUrl>{QUrl(expected::WebAddress)});
    // Without the pause, the two clicks could be taken for one double-click, and the count of two
    // would not stand for two single clicks.
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
    ClickAt(*About()->Image1, QPoint(300, 20));
    EXPECT_EQ(recorder.Urls.size(), 2);
    EXPECT_TRUE(About()->isVisible());

    // Emptying the record lets the comparison cover the link's click alone. The link holds the
    // bare host, yet the address it opens must be the same full one as the logo's.
    recorder.Urls.clear();
    ClickAt(*About()->LinkLabel1, About()->LinkLabel1->rect().center());
    EXPECT_EQ(recorder.Urls, QList<QUrl>{QUrl(expected::WebAddress)});
}

} // namespace
