// The main window: start-up state, help, actions with their items, keyboard, layout, log.
#include <QApplication>
#include <QMenu>
#include <QScreen>
#include <QScrollBar>
#include <QStyleHints>
#include <QTest>
#include <QtMath>
#include <gtest/gtest.h>

#include "ExpectedTexts.h"
#include "GuiTestSupport.h"
#include "about.h"
#include "main.h"

namespace {

using guitest::ClickAt;
using guitest::DoubleClickAt;
using guitest::ScreenPixels;
using guitest::SendAltAlone;
using guitest::SendAltLetter;
using guitest::ShownLines;
using guitest::UrlRecorder;
using Lines = std::vector<std::string>;

// 62 dashes, the rule that both the introduction and the help text print twice.
const std::string RuleLine(62, '-');

// Compared byte for byte with the log, so the spaces at the ends of three of these lines count.
const Lines IntroductionLines = {
    "Quorvant Version 1.0",
    expected::Credit,
    std::string("Please visit our website at ") + expected::WebHost,
    "for more great data recovery utilities!",
    "",
    RuleLine,
    "To START click on \"Repair Zip File\" and browse to your damaged ",
    "zip file. Once the process of repairing is completed you will ",
    "have a new file in the same location as your damaged zip file ",
    "with the extension \"_repaired.zip\".",
    RuleLine,
};

// Eleven lines, with the empty first and last ones included. Two runs in a row therefore leave two
// empty lines between their rules.
const Lines HelpLines = {
    "",
    RuleLine,
    "To repair a Zip file follow the 2 easy steps:",
    "1) Click on \"Repair Zip File\"",
    "2) Select the damaged Zip file",
    "Once the process of repairing is completed you will have a new",
    "zip file in the same location as your damaged zip file with an",
    "extension \"_repaired.zip\".",
    "It's that easy!",
    RuleLine,
    "",
};

// Puts blocks of lines end to end in the order given, so a test can state the whole expected log
// as introduction plus help texts.
Lines Joined(std::initializer_list<Lines> Parts)
{
    Lines all;
    for (const Lines& part : Parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The lines as one text, as a copy of them reads.
std::string JoinedText(const Lines& Parts)
{
    // A line break goes before each line but the first, so {"a", "b"} gives "a\nb" with none at
    // the end. The first line is known by its address, which works only because the loop takes
    // references and not copies.
    std::string text;
    for (const std::string& line : Parts)
        text += (&line == Parts.data() ? "" : "\n") + line;
    return text;
}

// Reads the stored bytes, whereas ShownLines reads the text as displayed. The two can differ for
// names with eight-bit characters, so some tests check both.
Lines LogLines(const TMemo& Memo)
{
    Lines lines;
    for (int i = 0; i < Memo.Lines().Count(); ++i)
        lines.push_back(Memo.Lines().Strings(i));
    return lines;
}

bool SameImage(const QPixmap& Shown, const QPixmap& Expected)
{
    // QImage compares unequal when the formats differ, so both sides are brought to one format and
    // only size and pixels decide.
    return Shown.toImage().convertToFormat(QImage::Format_ARGB32) ==
           Expected.toImage().convertToFormat(QImage::Format_ARGB32);
}

using MainWindow = guitest::WindowsTest;

TEST_F(MainWindow, StartsWithItsCaptionTheIntroductionAndTheAboutBoxHidden)
{
    EXPECT_EQ(Application->MainForm(), Main());
    EXPECT_EQ(Main()->windowTitle().toStdString(), expected::Title);
    EXPECT_EQ(LogLines(*Main()->memLog), IntroductionLines);
    EXPECT_EQ(ShownLines(*Main()->memLog), IntroductionLines);
    EXPECT_FALSE(About()->isVisible());
    // The size of the client area, without the title bar, menu or window frame.
    EXPECT_EQ(Main()->centralWidget()->size(), QSize(483, 309));
    EXPECT_EQ(QFontInfo(Main()->font()).family().toStdString(), "Liberation Sans");
    // QFontInfo reports the font actually used after matching, not the one asked for, so these
    // checks depend on the Liberation fonts being installed.
    EXPECT_EQ(QFontInfo(Main()->font()).pixelSize(), 11);
    EXPECT_EQ(QFontInfo(Main()->memLog->font()).family().toStdString(), "Liberation Mono");
    EXPECT_EQ(QFontInfo(Main()->LinkLabel1->font()).pixelSize(), 13);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The window is centred with its frame, and within the part of the screen that panels leave
    // free.
    EXPECT_EQ(Main()->frameGeometry().center(), screen.center());
}

// Run twice to show that help is appended to what the log holds and does not replace it.
TEST_F(MainWindow, HelpAppendsItsElevenLinesEachTime)
{
    Main()->actHelp->Execute();
    Main()->actHelp->Execute();
    EXPECT_EQ(LogLines(*Main()->memLog), Joined({IntroductionLines, HelpLines, HelpLines}));
    EXPECT_EQ(ShownLines(*Main()->memLog), Joined({IntroductionLines, HelpLines, HelpLines}));
}

TEST_F(MainWindow, MenuItemsAndButtonsFollowTheirActionsEnabledState)
{
    TFormQuorvant& form = *Main();
    // Each row ties an action to the menu item and the button that must follow it.
    const struct {
        TAction* Action;
        QAction* MenuItem;
        QWidget* Button;
    } bindings[] = {
        {form.ActOpenFile, form.RepairZipFile2, form.TBItem1},
        {form.actFileExit, form.Exit1, form.TBItem2},
        {form.actHelp, form.QuorvantHelp1, form.TBItem3},
    };
    for (const auto& b : bindings) {
        SCOPED_TRACE(b.Action->objectName().toStdString());
        b.Action->SetEnabled(false);
        EXPECT_FALSE(b.MenuItem->isEnabled());
        EXPECT_FALSE(b.Button->isEnabled());
        // Switching back on shows that the items follow in both directions; it also leaves the
        // action enabled for what comes after.
        b.Action->SetEnabled(true);
        EXPECT_TRUE(b.MenuItem->isEnabled());
        EXPECT_TRUE(b.Button->isEnabled());
    }
    // The about action is checked apart, as it is tested with a menu item only.
    form.actAbout->SetEnabled(false);
    EXPECT_FALSE(form.AboutQuorvant1->isEnabled());
}

TEST_F(MainWindow, ButtonsAndMenuItemsShowTheirCaptionsTooltipsAndImages)
{
    TFormQuorvant& form = *Main();
    // Image is an index into the image lists and must name the same picture in the cold and the
    // hot list.
    const struct {
        TTBItem* Button;
        const char* Caption;
        const char* Tooltip;
        int Image;
    } buttons[] = {
        {form.TBItem1, "&Repair Zip File", "Select a zip file to be repaired", 1},
        {form.TBItem2, "E&xit", "Exit", 0},
        {form.TBItem3, "&Help", "Inline Help", 2},
    };
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.Caption);
        EXPECT_EQ(b.Button->text().toStdString(), b.Caption);
        EXPECT_EQ(b.Button->toolTip().toStdString(), b.Tooltip);
        EXPECT_EQ(b.Button->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
        EXPECT_TRUE(SameImage(b.Button->icon().pixmap(24, QIcon::Normal), form.TBColdImages24by24->Image(b.Image)));
        // The active mode is what a button shows under the mouse, here taken from the hot list.
        EXPECT_TRUE(SameImage(b.Button->icon().pixmap(24, QIcon::Active), form.TBHotImages24by24->Image(b.Image)));
        EXPECT_TRUE(b.Button->autoRaise());
    }

    // An Image of -1 stands for an item without a picture, whose icon must be null.
    const struct {
        QAction* Item;
        const char* Caption;
        int Image;
    } items[] = {
        {form.RepairZipFile2, "&Repair Zip File", 1},
        {form.Exit1, "E&xit", 0},
        {form.QuorvantHelp1, "Quorvant &Help", 2},
        {form.AboutQuorvant1, "&About Quorvant", -1},
    };
    for (const auto& i : items) {
        SCOPED_TRACE(i.Caption);
        EXPECT_EQ(i.Item->text().toStdString(), i.Caption);
        if (i.Image < 0) {
            EXPECT_TRUE(i.Item->icon().isNull());
            continue;
        }
        EXPECT_TRUE(SameImage(i.Item->icon().pixmap(16, QIcon::Normal), form.TBColdImages16by16->Image(i.Image)));
        // Unlike the buttons, menu items have no hot picture: the active mode shows the cold one
        // again.
        EXPECT_TRUE(SameImage(i.Item->icon().pixmap(16, QIcon::Active), form.TBColdImages16by16->Image(i.Image)));
    }
    EXPECT_EQ(form.RepairZipFile1->title().toStdString(), "&File");
    EXPECT_EQ(form.Help1->title().toStdString(), "&Help");
    // The two menu titles carry no picture, although items inside them do.
    EXPECT_TRUE(form.RepairZipFile1->menuAction()->icon().isNull());
    EXPECT_TRUE(form.Help1->menuAction()->icon().isNull());
    EXPECT_TRUE(form.N1->isSeparator());
    EXPECT_TRUE(form.N2->isSeparator());
}

// The button has its own caption and hint, so a change of the action's texts reaches the menu item
// but not the button. The enabled state still passes through to the button.
TEST_F(MainWindow, AButtonKeepsItsOwnCaptionAndHintWhenItsActionChanges)
{
    TFormQuorvant& form = *Main();
    form.actHelp->SetCaption("Other &Caption");
    form.actFileExit->SetHint("Other|Hint");
    form.actFileExit->SetEnabled(false);
    EXPECT_EQ(form.TBItem3->text().toStdString(), "&Help");
    EXPECT_EQ(form.QuorvantHelp1->text().toStdString(), "Other &Caption");
    EXPECT_EQ(form.TBItem2->toolTip().toStdString(), "Exit");
    EXPECT_EQ(form.TBItem2->text().toStdString(), "E&xit");
    EXPECT_FALSE(form.TBItem2->isEnabled());
}

TEST_F(MainWindow, ChoosingTheHelpItemOrButtonRunsTheHelpCommand)
{
    Main()->QuorvantHelp1->trigger();
    ClickAt(*Main()->TBItem3, Main()->TBItem3->rect().center());
    // One help text comes from the menu item and one from the button, so a command that ran twice
    // or not at all would change the count.
    EXPECT_EQ(LogLines(*Main()->memLog), Joined({IntroductionLines, HelpLines, HelpLines}));
}

TEST_F(MainWindow, AltWithAButtonsLetterRunsItAtOnce)
{
    int repairs = 0;
    // Replacing the handler lets the test count the calls instead of running the real repair
    // command.
    Main()->ActOpenFile->OnExecute = [&](TObject*) { ++repairs; };
    SendAltLetter(*Main(), Qt::Key_R);
    EXPECT_EQ(repairs, 1);

    SendAltLetter(*Main(), Qt::Key_H);
    EXPECT_EQ(LogLines(*Main()->memLog), Joined({IntroductionLines, HelpLines}));
    // The Help menu has the same letter as the Help button; the button must win and no menu may
    // open.
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

    // Comes last because it closes the main window.
    SendAltLetter(*Main(), Qt::Key_X);
    EXPECT_FALSE(Main()->isVisible());
}

TEST_F(MainWindow, AnAccessLetterBeyondAsciiRunsItsButton)
{
    // The same letter is given once as the UTF-8 pair C3 84 and once as the single Windows-1252
    // byte C4; both must yield the same key. The key is that of the capital even when the caption
    // marks a small letter. In the last row the bytes D0 9F decode to 0x41F.
    const struct {
        const char* Caption;
        int Key;
    } cases[] = {
        {"&\xC3\x84rger", Qt::Key_Adiaeresis},          // UTF-8
        {"&\xC4rger", Qt::Key_Adiaeresis},                // Windows-1252
        {"\xC3\xA9t\xC3\xA9 &\xC3\xA9t\xC3\xA9", Qt::Key_Eacute}, // lower case
        {"&\xD0\x9F\xD0\xBE\xD0\xBC\xD0\xBE\xD1\x89\xD1\x8C", 0x41F}, // Cyrillic
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Caption);
        // Emptied for each case, so that a help text from the case before cannot pass for this
        // one's.
        Main()->memLog->Clear();
        Main()->TBItem3->SetCaption(c.Caption);
        EXPECT_EQ(Main()->TBItem3->AccessKey(), c.Key);
        // With the new caption the old letter must do nothing, although the Help menu's title
        // still marks an H.
        SendAltLetter(*Main(), Qt::Key_H);
        EXPECT_EQ(LogLines(*Main()->memLog), Lines{});
        SendAltLetter(*Main(), static_cast<Qt::Key>(c.Key));
        EXPECT_EQ(LogLines(*Main()->memLog), HelpLines);
    }
}

TEST_F(MainWindow, AltWithAnyOtherLetterOpensNoMenuAndRunsNothing)
{
    // F is the letter of the File menu and A that of the about item, so these would be the ones to
    // open or run something by mistake.
    for (Qt::Key letter : {Qt::Key_F, Qt::Key_A, Qt::Key_Q}) {
        SendAltLetter(*Main(), letter);
        // Lets queued events run first, so that a menu opened with a delay would be caught.
        QApplication::processEvents();
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        EXPECT_FALSE(Main()->MainMenu1->activeAction());
    }
    EXPECT_EQ(LogLines(*Main()->memLog), IntroductionLines);
    EXPECT_TRUE(Main()->isVisible());
}

TEST_F(MainWindow, AltOrF10AloneSelectsTheFirstButtonAndEscapeLeaves)
{
    TFormQuorvant& form = *Main();
    // The later checks on returning focus mean something only if the log had it at the start.
    ASSERT_EQ(QApplication::focusWidget(), form.memLog);

    SendAltAlone(form);
    EXPECT_TRUE(form.TBToolbar1->InKeyboardMode());
    EXPECT_EQ(QApplication::focusWidget(), form.TBItem1);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    // Escape must both leave the keyboard mode and give the focus back to the log.
    QTest::keyClick(form.TBItem1, Qt::Key_Escape);
    EXPECT_FALSE(form.TBToolbar1->InKeyboardMode());
    EXPECT_EQ(QApplication::focusWidget(), form.memLog);

    QTest::keyClick(form.memLog, Qt::Key_F10);
    EXPECT_EQ(QApplication::focusWidget(), form.TBItem1);
    // Right twice passes the separator and reaches the help button, which Enter runs.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    EXPECT_EQ(QApplication::focusWidget(), form.TBItem3);
    // Running a button also ends the keyboard mode: the focus returns to the log and the help text
    // appears once.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(form.TBToolbar1->InKeyboardMode());
    EXPECT_EQ(QApplication::focusWidget(), form.memLog);
    EXPECT_EQ(LogLines(*form.memLog), Joined({IntroductionLines, HelpLines}));
}

TEST_F(MainWindow, AMenuClosedWithEscapeGivesTheKeyboardBackToTheLog)
{
    TFormQuorvant& form = *Main();
    for (QMenu* menu : {form.RepairZipFile1, form.Help1}) {
        SCOPED_TRACE(menu->title().toStdString());
        // Moves the cursor to the end and drops the selection. The second round needs this,
        // because the first one ends with the whole log selected.
        QTest::keyClick(form.memLog, Qt::Key_End, Qt::ControlModifier);
        ASSERT_EQ(form.memLog->SelText(), QString());
        // The menu is opened with the mouse at its title, whose position comes from the menu bar's
        // own geometry.
        ClickAt(*form.MainMenu1, form.MainMenu1->actionGeometry(menu->menuAction()).center());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        ASSERT_EQ(QApplication::activePopupWidget(), menu);
        QTest::keyClick(menu, Qt::Key_Escape);
        QApplication::processEvents();
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget(), form.memLog);
        EXPECT_EQ(form.MainMenu1->activeAction(), nullptr);

        // Select All proves that keys really reach the log again: the selection must be the whole
        // introduction, joined by line breaks.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(form.memLog->SelText().toStdString(), JoinedText(IntroductionLines));
    }
}

TEST_F(MainWindow, TheAboutBoxKeepsItsOwnKeys)
{
    Main()->actAbout->Execute();
    // The about box must have the keyboard first, or the keys would not test the case meant here.
    ASSERT_TRUE(QTest::qWaitForWindowActive(About()));
    // In the main window this letter would add the help text and Alt alone would select a button;
    // sent to the about box, neither may happen.
    SendAltLetter(*About(), Qt::Key_H);
    SendAltAlone(*About());
    EXPECT_EQ(LogLines(*Main()->memLog), IntroductionLines);
    EXPECT_FALSE(Main()->TBToolbar1->InKeyboardMode());
}

TEST_F(MainWindow, ButtonsWrapOntoFurtherRowsInANarrowWindowAndTheLogShrinks)
{
    TFormQuorvant& form = *Main();
    // The heights at the starting width, kept for comparison after narrowing and widening.
    const int oneRow = form.TBDock1->height();
    const int fullLog = form.memLog->height();
    EXPECT_EQ(form.TBItem1->y(), form.TBItem3->y());

    // 220 pixels cannot hold the three buttons side by side, so the last one has to move down.
    form.resize(220, form.height());
    QApplication::processEvents();
    EXPECT_GT(form.TBItem3->y(), form.TBItem1->y());
    EXPECT_GT(form.TBDock1->height(), oneRow);
    EXPECT_LT(form.memLog->height(), fullLog);
    // Toolbar area and client panel together fill the window exactly, so each added row of buttons
    // is taken from the panel and, with it, from the log.
    EXPECT_EQ(form.TBDock1->height() + form.Panel2->height(), form.centralWidget()->height());
    for (QWidget* button : {form.TBItem1, form.TBItem2, form.TBItem3})
        EXPECT_LE(button->geometry().right(), form.TBToolbar1->rect().right());

    // Back at the starting width the buttons must return to a single row of the old height, so
    // nothing of the wrapping remains.
    form.resize(483, form.height());
    QApplication::processEvents();
    EXPECT_EQ(form.TBItem1->y(), form.TBItem3->y());
    EXPECT_EQ(form.TBDock1->height(), oneRow);
}

TEST_F(MainWindow, TheLogIsReadOnlyWrapsAndShowsItsLastLine)
{
    TMemo& log = *Main()->memLog;
    // Neither typed characters nor Delete may alter the text.
    QTest::keyClicks(&log, "typed");
    QTest::keyClick(&log, Qt::Key_Delete);
    EXPECT_EQ(LogLines(log), IntroductionLines);
    EXPECT_EQ(log.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(log.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_TRUE(QFontInfo(log.font()).fixedPitch());

    // Enough lines to overflow the view, so that the scroll bar has a range to be at the end of.
    for (int i = 0; i < 100; ++i)
        log.Lines().Add("line " + std::to_string(i));
    // The 200 characters hold no space, so the line can be broken only inside the word. Its height
    // must then be at least three rows.
    log.Lines().Add(std::string(200, 'w'));
    QApplication::processEvents();
    EXPECT_EQ(log.verticalScrollBar()->value(), log.verticalScrollBar()->maximum());
    EXPECT_GT(log.verticalScrollBar()->maximum(), 0);
    // The last line must lie wholly inside the view with all its wrapped rows, not just begin
    // there.
    const QRect last = log.LineRect(log.Lines().Count() - 1);
    EXPECT_TRUE(log.viewport()->rect().contains(last));
    EXPECT_GE(last.height(), 3 * log.fontMetrics().lineSpacing()) << "a long line wraps";
}

TEST_F(MainWindow, TheLogShowsEveryByteOfAnEightBitName)
{
    // Three encodings meet in one name. C3 A9 is a valid UTF-8 pair and stays as it is. EF
    // followed by "v" is not valid UTF-8, so it is read as Windows-1252 and shown as C3 AF. The
    // lone 80 is the euro sign there, shown as E2 82 AC.
    Main()->memLog->Lines().Add("Recovered OK:\tcaf\xC3\xA9/na\xEFve \x80.txt");
    EXPECT_EQ(ShownLines(*Main()->memLog).back(), "Recovered OK:\tcaf\xC3\xA9/na\xC3\xAFve \xE2\x82\xAC.txt");
}

TEST_F(MainWindow, TheStripOpensTheMakersAddressExceptOnTheLinkLabel)
{
    UrlRecorder recorder;
    TFormQuorvant& form = *Main();
    const QUrl maker(expected::WebAddress);
    const QRect picture = form.Image2->PictureRect();
    // The second click below needs an empty margin left of the picture; without one it would land
    // on the picture again.
    ASSERT_GT(picture.left(), 0) << "the picture is centred in its area";

    ClickAt(*form.Image2, picture.center());
    // Halfway into the blank margin: the whole image area responds, not just the drawn picture.
    ClickAt(*form.Image2, QPoint(picture.left() / 2, picture.center().y()));
    // The corner of the panel lies on its frame, outside the controls placed on it.
    ClickAt(*form.Panel1, QPoint(0, 0));
    EXPECT_EQ(recorder.Urls, QList<QUrl>(3, maker));

    recorder.Urls.clear();
    ClickAt(*form.LinkLabel1, form.LinkLabel1->rect().center());
    // Exactly one address: the label opens its own link, and the press must not reach the panel
    // beneath and open the address again.
    EXPECT_EQ(recorder.Urls, QList<QUrl>{maker});
    // The caption ends in a space that the link lacks, so the two are set separately.
    EXPECT_EQ(form.LinkLabel1->Caption(), std::string(expected::WebHost) + " ");
    EXPECT_EQ(form.LinkLabel1->parentWidget(), form.Panel1);
    EXPECT_GT(form.LinkLabel1->x(), form.Image2->x());
    // The label touches the inner edge of the panel's frame and does not cover it.
    EXPECT_EQ(form.LinkLabel1->geometry().right(), form.Panel1->contentsRect().right());

    recorder.Urls.clear();
    // Keeps the earlier clicks from counting as part of the double click that follows.
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
    DoubleClickAt(*form.Image2, picture.center());
    // The second press of a double click must not open the address again.
    EXPECT_EQ(recorder.Urls.size(), 1);
    EXPECT_EQ(LogLines(*form.memLog), IntroductionLines);
}

TEST_F(MainWindow, TheLogoIsScaledIntoItsAreaWithItsProportions)
{
    const TImage& logo = *Main()->Image2;
    const QRect picture = logo.PictureRect();
    EXPECT_EQ(picture.height(), logo.height());
    // The picture is 220 by 55, four times as wide as high, so an area 60 pixels high shows it 240
    // wide. The height sets the scale and the width follows.
    EXPECT_EQ(picture.width(), logo.height() * 220 / 55);
    // The space left over is split evenly; the integer division puts an odd pixel on the right.
    EXPECT_EQ(picture.left(), (logo.width() - picture.width()) / 2);
}

// The window as a screen of Scale device pixels per pixel shows it, where
// a control's edges fall between device pixels.
QImage Rendered(QWidget& Window, qreal Scale)
{
    // The image gets the size in device pixels that the window would have on screen, which can be
    // a pixel less than plain rounding gives.
    QImage image(ScreenPixels(Window.size(), Scale), QImage::Format_RGB32);
    image.setDevicePixelRatio(Scale);
    // Red makes an area that the window fails to paint stand out, and gives the new image defined
    // contents.
    image.fill(Qt::red);
    Window.render(&image);
    return image;
}

// The device pixels of a rectangle of Control, as the platform scales it:
// each edge rounded to the nearest pixel boundary.
QRect DeviceRect(const QWidget& Control, const QRect& Area, qreal Scale)
{
    // For a left edge at 3 and a width of 10 at scale 1.5, the edges fall at 4.5 and 19.5 and
    // round to 5 and 20, giving pixels 5 to 19. Rounding edges, not widths, makes neighbouring
    // controls meet without a gap. One is subtracted because a QRect built from two points
    // includes the second.
    const QRectF scaled(QPointF(Control.mapTo(Control.window(), Area.topLeft())) * Scale, QSizeF(Area.size()) * Scale);
    return {QPoint(qRound(scaled.left()), qRound(scaled.top())),
            QPoint(qRound(scaled.right()) - 1, qRound(scaled.bottom()) - 1)};
}

// The frames round the logos, the client area and the log, on all four
// sides at every scale: each device line between a control's edge and its
// contents keeps one colour from corner to corner, and the lines from the
// outside in show the rings in order, each at least one device pixel wide,
// with no band of another colour between them. The log's border only needs
// its outermost line: the style draws what lies inside it.
TEST_F(MainWindow, TheFramesRunUnbrokenAndClosedRoundTheirContentsAtEveryScale)
{
    // The about box has to be on screen too, since one of the frames checked below belongs to it.
    Main()->actAbout->Execute();
    ASSERT_TRUE(QTest::qWaitForWindowActive(About()));
    using Role = QPalette::ColorRole;
    using Rings = std::vector<Role>;
    const Role Border = QPalette::NoRole; // the log's border, as scale 1 shows it
    // The two pairs of sides are listed apart because their colours differ. Both lists run from
    // the outside in, so for the bottom and right sides the first colour is the lowest or
    // rightmost line.
    const struct {
        const char* Name;
        QWidget* Control;
        Rings TopLeft, BottomRight; // the colours from the outside in
        bool OnlyRings;             // nothing else lies between the edge and the contents
        bool ContentsFree;          // the contents' own edge shows no ring colour
    } frames[] = {
        {"strip", Main()->Panel1, {QPalette::Dark, QPalette::Light}, {QPalette::Light, QPalette::Dark}, true, true},
        {"client panel", Main()->Panel2, {QPalette::Dark, QPalette::Shadow, QPalette::Light},
         {QPalette::Light, QPalette::Midlight, QPalette::Dark}, true, false},
        {"about box logo", About()->Panel2, {QPalette::Dark}, {QPalette::Light}, true, true},
        {"log", Main()->memLog, {Border}, {Border}, false, false},
    };
    // The style chooses the colour of the log's border, so it is read from the middle of its top
    // line at scale 1 and used as the reference at the other scales.
    const QImage plain = Rendered(*Main(), 1.0);
    const QRect log = DeviceRect(*Main()->memLog, Main()->memLog->rect(), 1.0);
    const QRgb border = plain.pixel(log.center().x(), log.top());
    // If the border had the colour of the background, the later check could not tell a missing
    // border from a present one.
    ASSERT_NE(border, Main()->memLog->palette().color(QPalette::Base).rgb()) << "the log has a border at scale 1";

    // Whole scales put edges on pixel boundaries; 1.25 and 1.5 put some between them, where a line
    // could break or vanish.
    for (qreal scale : {1.0, 1.25, 1.5, 2.0}) {
        for (const auto& f : frames) {
            SCOPED_TRACE(std::string(f.Name) + " at scale " + std::to_string(scale));
            const QImage image = Rendered(*f.Control->window(), scale);
            const QPalette& colours = f.Control->palette();
            // The image can be a pixel smaller than the rounded control. A window 483 wide at 1.5
            // has device pixels 0 to 723, while an edge at 724.5 rounds to 725 and would include
            // pixel 724. Clipping keeps the reads inside the image.
            const QRect outer = DeviceRect(*f.Control, f.Control->rect(), scale).intersected(image.rect());
            // What lies between outer and inner is the frame, and the lines read below come from
            // there.
            const QRect inner = DeviceRect(*f.Control, f.Control->contentsRect(), scale);
            ASSERT_GE(inner.top() - outer.top(), 1) << "a frame of a device pixel at least";

            if (f.ContentsFree) {
                int leaks = 0;
                // Walks the four edges of the contents and counts pixels in the dark ring colour.
                // Corners are counted twice, which does not matter as the sum must be zero.
                for (int x = inner.left(); x <= inner.right(); ++x)
                    for (int y : {inner.top(), inner.bottom()})
                        leaks += image.pixel(x, y) == colours.color(QPalette::Dark).rgb();
                for (int y = inner.top(); y <= inner.bottom(); ++y)
                    for (int x : {inner.left(), inner.right()})
                        leaks += image.pixel(x, y) == colours.color(QPalette::Dark).rgb();
                EXPECT_EQ(leaks, 0) << "pixels of the frame at the edge of the contents";
            }

            // The colour of each line from Outside towards Inside, "broken"
            // where a line changes colour along the side.
            const auto name = [](QRgb Colour) { return QColor(Colour).name().toStdString(); };
            const auto lines = [&](int Outside, int Inside, bool Rows) {
                std::vector<std::string> colour;
                const int step = Inside > Outside ? 1 : -1;
                for (int line = Outside; line != Inside; line += step) {
                    const auto at = [&](int along) {
                        return Rows ? image.pixel(along, line) : image.pixel(line, along);
                    };
                    // The line is followed only along the length of the contents, leaving out the
                    // corners, where the colours of two sides meet.
                    const int first = Rows ? inner.left() : inner.top();
                    const int last = Rows ? inner.right() : inner.bottom();
                    bool even = true;
                    // Stops at the first pixel that differs from the start of the line; one is
                    // enough to call it broken.
                    for (int along = first; along <= last && even; ++along)
                        even = at(along) == at(first);
                    colour.push_back(even ? name(at(first)) : "broken");
                }
                return colour;
            };
            const struct {
                const char* Side;
                std::vector<std::string> Lines;
                const Rings& Expected;
            } sides[] = {
                {"top", lines(outer.top(), inner.top(), true), f.TopLeft},
                {"left", lines(outer.left(), inner.left(), false), f.TopLeft},
                {"bottom", lines(outer.bottom(), inner.bottom(), true), f.BottomRight},
                {"right", lines(outer.right(), inner.right(), false), f.BottomRight},
            };
            for (const auto& side : sides) {
                SCOPED_TRACE(side.Side);
                // Also guards front() below, which needs at least one line.
                ASSERT_FALSE(side.Lines.empty()) << "no frame";
                std::vector<std::string> expected;
                // The palette roles become colour names, so they can be compared with the lines
                // read; the log's marker takes the colour measured at scale 1.
                for (Role role : side.Expected)
                    expected.push_back(name(role == Border ? border : colours.color(role).rgb()));
                if (!f.OnlyRings) {
                    EXPECT_EQ(side.Lines.front(), expected.front()) << "the outermost line";
                    continue;
                }
                EXPECT_EQ(std::count(side.Lines.begin(), side.Lines.end(), "broken"), 0) << "a broken line";
                std::vector<std::string> shown = side.Lines;
                // At larger scales a ring covers several lines, so dark, dark, light, light
                // shrinks to dark, light. Only neighbours are merged: a colour that comes back
                // after another one remains and fails the comparison.
                shown.erase(std::unique(shown.begin(), shown.end()), shown.end());
                EXPECT_EQ(shown, expected) << "the rings from the outside in";
            }
        }
    }
}

TEST_F(MainWindow, ExitClosesTheMainWindowAndEndsTheLoopEvenWithTheAboutBoxShowing)
{
    bool timedOut = false;
    // Fires once the loop below is running, so that closing the main window has a loop to end.
    QTimer::singleShot(0, [&] {
        Main()->actAbout->Execute();
        // The about box is still open at this point; it must not keep the program running.
        Main()->actFileExit->Execute();
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    // If Exit does not end the loop, this does after five seconds, and the flag turns the hang
    // into a failed test. The lambda may refer to locals, since exec() returns before they go out
    // of scope.
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        timedOut = true;
        QCoreApplication::quit();
    });
    watchdog.start(5000);
    QApplication::exec();
    EXPECT_FALSE(timedOut);
    EXPECT_FALSE(Main()->isVisible());
}

} // namespace
