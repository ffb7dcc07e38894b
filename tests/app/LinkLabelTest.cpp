// The hyperlink label: construction, caption and link, and the press that opens it.
#include <QGuiApplication>
#include <QStyleHints>
#include <QTest>
#include <gtest/gtest.h>

#include "ExtCtrls.h"
#include "Forms.h"
#include "GuiTestSupport.h"
#include "LinkLabel.h"

namespace {

using guitest::ClickAt;
using guitest::DoubleClickAt;
using guitest::PressAt;
using guitest::UrlRecorder;

// A shown form with a panel, and a label that the form's layout placed on the panel.
class LinkLabelOnForm : public ::testing::Test {
protected:
    // The form is shown and exposed before a test starts, because the mouse helpers need its
    // native window.
    void SetUp() override
    {
        Form = new TForm(nullptr);
        Panel = new TPanel(Form);
        Form->setCentralWidget(Panel);
        // The cast picks the constructor that takes a parent widget, as a form's layout does; the
        // other constructor takes an owning component.
        Label = new TLinkLabel(static_cast<QWidget*>(Panel));
        Label->move(10, 10);
        Label->SetCaption("www.brimlow.example");
        Form->resize(300, 100);
        Form->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form));
    }
    // Deleting the form also frees the panel and the label, so the tests must not delete those
    // themselves.
    void TearDown() override { delete Form; }

    // In the label's own coordinates; a release sent to the window needs it mapped to the form
    // first.
    QPoint Middle() const { return Label->rect().center(); }

    TForm* Form = nullptr;
    TPanel* Panel = nullptr;
    TLinkLabel* Label = nullptr;
    // A new recorder exists for each test, so addresses never carry over from one test to the
    // next.
    UrlRecorder Recorder;
};

TEST(LinkLabelConstruction, OnAFormItSitsOnTheFormUnderlinedBlueWithTheFormsFace)
{
    TForm form(nullptr);
    // Bold and italic are set on the form to show that the label takes over the face and size but
    // replaces the style with underline alone.
    QFont formFont = OwnFont("MS Sans Serif", 17, fsBold | fsItalic);
    form.setFont(formFont);
    auto* label = new TLinkLabel(static_cast<TComponent*>(&form));

    EXPECT_EQ(label->Owner(), &form);
    EXPECT_EQ(label->parentWidget(), &form);
    EXPECT_EQ(label->LinkType(), lthttp);
    EXPECT_EQ(label->HyperLink(), "");
    EXPECT_EQ(label->Caption(), "");
    EXPECT_EQ(label->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    const QFont font = label->font();
    EXPECT_EQ(font.family(), formFont.family());
    EXPECT_EQ(font.pixelSize(), 17);
    EXPECT_TRUE(font.underline());
    EXPECT_FALSE(font.bold());
    EXPECT_FALSE(font.italic());

    // The font is now the label's own: a change of the form's font leaves it.
    form.setFont(OwnFont("Courier New", 9));
    EXPECT_EQ(label->font().pixelSize(), 17);
}

TEST(LinkLabelConstruction, WithoutOwnerItHasNoParentAndTheDefaultFace)
{
    // A typed null pointer selects the constructor that takes an owner; a bare nullptr could fit a
    // widget pointer just as well.
    TComponent* noOwner = nullptr;
    TLinkLabel label(noOwner);
    EXPECT_EQ(label.parentWidget(), nullptr);
    EXPECT_EQ(label.font().family(), QFont().family());
    EXPECT_TRUE(label.font().underline());
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(0, 0, 255));
}

TEST(LinkLabelConstruction, AnOwnerThatIsNoFormFailsAndLeavesNothingBehind)
{
    TComponent owner(nullptr);
    try {
        TLinkLabel label(&owner);
        // Reached only if the constructor did not throw.
        FAIL() << "expected EInvalidCast";
    } catch (const EInvalidCast& E) {
        EXPECT_EQ(E.Message(), "Invalid class typecast");
    }
    // The failed label must have left its owner's list again, or the owner would later free an
    // object that was never completed.
    EXPECT_EQ(owner.ComponentCount(), 0);
}

TEST(LinkLabelConstruction, AFormLayoutPlacesItOnThePanelOwnedByTheForm)
{
    TForm form(nullptr);
    auto* panel = new TPanel(&form);
    form.setCentralWidget(panel);
    auto* label = new TLinkLabel(static_cast<QWidget*>(panel));
    // Owner and parent differ here: the form owns the label although the panel holds it.
    EXPECT_EQ(label->Owner(), &form);
    EXPECT_EQ(label->parentWidget(), panel);
    // The form frees it before Qt deletes the panel's children: no double delete.
}

TEST(LinkLabelCaption, HyperLinkFillsOnlyAnEmptyCaption)
{
    TComponent* noOwner = nullptr;
    {
        TLinkLabel label(noOwner);
        label.SetHyperLink("first.example");
        EXPECT_EQ(label.Caption(), "first.example");
        // The first link filled the caption, so the second one changes the link alone.
        label.SetHyperLink("second.example");
        EXPECT_EQ(label.Caption(), "first.example");
        EXPECT_EQ(label.HyperLink(), "second.example");
    }
    {
        TLinkLabel label(noOwner);
        // The trailing space makes caption and link differ, so a caption overwritten by the link
        // would show up.
        label.SetCaption("www.brimlow.example ");
        label.SetHyperLink("www.brimlow.example");
        EXPECT_EQ(label.Caption(), "www.brimlow.example ");
    }
    {
        TLinkLabel label(noOwner);
        label.SetHyperLink("link.example");
        label.SetCaption("shown");
        EXPECT_EQ(label.Caption(), "shown");
        EXPECT_EQ(label.HyperLink(), "link.example");
    }
    {
        TLinkLabel label(noOwner);
        label.SetHyperLink("");
        EXPECT_EQ(label.Caption(), "");
    }
}

TEST(LinkLabelCaption, AnAmpersandCopiedIntoTheCaptionIsAnAccessMark)
{
    TComponent* noOwner = nullptr;
    TLinkLabel label(noOwner);
    label.SetHyperLink("a&b");
    EXPECT_EQ(label.Caption(), "a&b");
    // The mark takes no width: "a&b" must measure the same as "ab".
    EXPECT_EQ(label.sizeHint().width(), label.fontMetrics().size(Qt::TextShowMnemonic, "ab").width());
}

TEST_F(LinkLabelOnForm, APressOpensThePrefixOfTheLinkTypeFollowedByTheHyperLink)
{
    // LinkType is a plain number so that 9 and 255, which match no named type, can be tried too.
    // They still lead to one opening, with an empty address.
    const struct {
        unsigned LinkType;
        const char* HyperLink;
        const char* Opened;
    } cases[] = {
        {ltfile, "srv/share", "file://srv/share"},
        {ltftp, "ftp.example", "ftp://ftp.example"},
        {ltgopher, "gopher.example", "gopher://gopher.example"},
        {lthttp, "www.brimlow.example", "http://www.brimlow.example"},
        {lthttps, "www.brimlow.example", "https://www.brimlow.example"},
        {ltmailto, "support@brimlow.example", "mailto:support@brimlow.example"},
        {ltnews, "comp.archives", "news:comp.archives"},
        {lttelnet, "host.example", "telnet:host.example"},
        {ltwais, "wais.example", "wais:wais.example"},
        {lthttp, "", "http://"},
        {lthttp, "http://www.brimlow.example", "http://http://www.brimlow.example"},
        {lthttp, "a&b", "http://a&b"},
        {9, "www.brimlow.example", ""},
        {255, "www.brimlow.example", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Opened);
        // Cleared for each case, so that the size check counts this press alone.
        Recorder.Urls.clear();
        Label->SetLinkType(static_cast<tLinkType>(c.LinkType));
        Label->SetHyperLink(c.HyperLink);
        PressAt(*Label, Middle());
        // The release completes the press, so the next case starts with no button held.
        QTest::mouseRelease(Form->windowHandle(), Qt::LeftButton, {}, Label->mapTo(Form, Middle()));
        ASSERT_EQ(Recorder.Urls.size(), 1);
        // The expected text goes through the same tolerant parsing as a typed address, so the
        // comparison is between parsed URLs and not raw strings.
        EXPECT_EQ(Recorder.Urls.front(), QUrl::fromEncoded(c.Opened, QUrl::TolerantMode));
    }
    // None of the links set in the loop replaced the caption given in SetUp.
    EXPECT_EQ(Label->Caption(), "www.brimlow.example");
}

TEST_F(LinkLabelOnForm, ThePressIsSwallowedSoNoClickFollowsAndADoubleClickOpensOnce)
{
    int clicks = 0, doubleClicks = 0, ups = 0;
    std::vector<TShiftState> downs;
    Label->OnClick = [&](TObject*) { ++clicks; };
    Label->OnDblClick = [&](TObject*) { ++doubleClicks; };
    Label->OnMouseDown = [&](TObject*, TMouseButton, TShiftState Shift, int, int) { downs.push_back(Shift); };
    Label->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) { ++ups; };

    // The press opens the link and goes no further, so OnMouseDown and OnClick stay silent, while
    // the release still reaches OnMouseUp.
    ClickAt(*Label, Middle());
    EXPECT_EQ(Recorder.Urls.size(), 1);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(ups, 1);
    EXPECT_TRUE(downs.empty());

    Recorder.Urls.clear();
    // Waits past the double-click interval, so that the earlier click cannot join with the next
    // press.
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
    // The first press opens the link and is swallowed. The second arrives as a double click, which
    // opens nothing but does reach OnDblClick and OnMouseDown, hence one address and one recorded
    // press.
    DoubleClickAt(*Label, Middle());
    EXPECT_EQ(Recorder.Urls.size(), 1);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(doubleClicks, 1);
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_TRUE(downs.front() & ssDouble);
}

TEST_F(LinkLabelOnForm, OnlyTheLeftButtonOpens)
{
    std::vector<TMouseButton> downs;
    Label->OnMouseDown = [&](TObject*, TMouseButton Button, TShiftState, int, int) { downs.push_back(Button); };
    // A right press is not swallowed: it reaches OnMouseDown and opens nothing.
    PressAt(*Label, Middle(), Qt::RightButton);
    QTest::mouseRelease(Form->windowHandle(), Qt::RightButton, {}, Label->mapTo(Form, Middle()));
    EXPECT_TRUE(Recorder.Urls.isEmpty());
    EXPECT_EQ(downs, std::vector<TMouseButton>{mbRight});
}

TEST_F(LinkLabelOnForm, AHiddenOrDisabledLabelReceivesNoPress)
{
    // The point is in the panel's coordinates, since geometry() is relative to the parent; it is
    // taken while the label is still visible.
    const QPoint at = Label->geometry().center();
    Label->setEnabled(false);
    ClickAt(*Panel, at);
    // Enabled again before hiding, so that the second click tests hiding alone.
    Label->setEnabled(true);
    Label->hide();
    ClickAt(*Panel, at);
    EXPECT_TRUE(Recorder.Urls.isEmpty());
}

} // namespace
