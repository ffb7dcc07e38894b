// A label that looks like a web link and opens its link as soon as the left
// mouse button is pressed on it.
#pragma once

#include <cstdint>

#include "StdCtrls.h"

enum tLinkType : std::uint8_t { ltfile, ltftp, ltgopher, lthttp, lthttps, ltmailto, ltnews, lttelnet, ltwais };

class TLinkLabel : public TLabel {
    Q_OBJECT
public:
    // The owner is a form, which becomes the parent, or null; any other
    // owner raises EInvalidCast.
    explicit TLinkLabel(TComponent* AOwner);
    // Placed by a form layout on Parent: created with the form as owner, then
    // moved to Parent.
    explicit TLinkLabel(QWidget* Parent);
    ~TLinkLabel() override;

    tLinkType LinkType() const noexcept { return FLinkType; }
    void SetLinkType(tLinkType Value);
    const String& HyperLink() const noexcept { return FHyperLink; }
    void SetHyperLink(const String& Value);

protected:
    void mousePressEvent(QMouseEvent* Event) override;
    // Opens the link; the press goes no further, so no click follows it.
    void WMLButtonDown(QMouseEvent& Message);

private:
    tLinkType FLinkType = ltfile;
    String FHyperLink;
};
