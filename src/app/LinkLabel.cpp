/*
 * Draws a label as a link and opens it on a left press. The constructors set parent, blue
 * underlined text and hand cursor; the press joins the prefix for the link type to the stored
 * address and passes the result to ShellExecute. Type and address are joined only then, so their
 * setters may run in either order.
 */
#include "LinkLabel.h"

#include <QMouseEvent>
#include <iterator>

#include "Forms.h"
#include "ShellApi.h"

namespace {

// Scheme prefixes in the order of tLinkType.
const char* const LinkPrefixes[] = {"file://", "ftp://",  "gopher://", "http://", "https://",
                                    "mailto:", "news:",   "telnet:",   "wais:"};

// The prefix for LinkType followed by HyperLink; empty for a type outside the table.
String LinkText(tLinkType LinkType, const String& HyperLink)
{
    if (LinkType >= std::size(LinkPrefixes))
        return {};
    return LinkPrefixes[LinkType] + HyperLink;
}

TForm* OwnerAsForm(TComponent* AOwner)
{
    auto* form = dynamic_cast<TForm*>(AOwner);
    if (AOwner && !form)
        throw EInvalidCast();
    return form;
}

} // namespace

TLinkLabel::TLinkLabel(TComponent* AOwner) : TLabel(AOwner)
{
    setParent(OwnerAsForm(AOwner));
    SetLinkType(lthttp);
    setFont(WithStyle(font(), fsUnderline));
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, ColorOf(clBlue));
    setPalette(colours);
    setCursor(CursorOf(crHandPoint));
    SetCaption({});
}

TLinkLabel::TLinkLabel(QWidget* Parent) : TLinkLabel(static_cast<TComponent*>(FormOf(Parent))) { setParent(Parent); }

TLinkLabel::~TLinkLabel() = default;

void TLinkLabel::SetLinkType(tLinkType Value)
{
    if (Value != FLinkType)
        FLinkType = Value;
}

void TLinkLabel::SetHyperLink(const String& Value)
{
    FHyperLink = Value;
    // Fills only an empty caption, so a text chosen earlier survives a new link.
    if (Caption().empty())
        SetCaption(Value);
}

void TLinkLabel::mousePressEvent(QMouseEvent* Event)
{
    if (Event->button() == Qt::LeftButton)
        WMLButtonDown(*Event);
    else
        TLabel::mousePressEvent(Event);
}

void TLinkLabel::WMLButtonDown(QMouseEvent& Message)
{
    ShellExecute(parentWidget(), "Open", LinkText(FLinkType, FHyperLink));
    Message.accept();
}
