/*
 * Fills the about box from the product constants and wires its clicks: OK closes the form, the
 * image opens the maker's address, and the link label opens its own link.
 */
#include "about.h"

#include "LinkLabel.h"
#include "Product.h"
#include "ShellApi.h"

TAboutBox* AboutBox = nullptr;

TAboutBox::TAboutBox(TComponent* AOwner) : TForm(AOwner)
{
    // Creates the widgets that the lines below use, so it comes first.
    setupUi(this);
    SetCaption(String("About ") + product::ProductName);
    Label1->SetCaption(product::ProductTitle);
    LinkLabel1->SetCaption(product::MakerWebHost);
    LinkLabel1->SetLinkType(lthttp);
    LinkLabel1->SetHyperLink(product::MakerWebHost);
    OKButton->OnClick = [this](TObject* Sender) { OKButtonClick(Sender); };
    Image1->OnClick = [this](TObject* Sender) { Image1Click(Sender); };
    SetBorderStyle(bsDialog);
    SetPosition(poOwnerFormCenter);
    SetClientSize(460, 170);
}

void TAboutBox::OKButtonClick(TObject*) { Close(); }

void TAboutBox::Image1Click(TObject*) { ShellExecute(this, "Open", product::MakerWebAddress); }
