// The about box: product name and version, the maker's logo and web host.
#pragma once

#include "Forms.h"
#include "ui_about.h"

class TAboutBox : public TForm, public Ui::TAboutBox {
    Q_OBJECT
public:
    explicit TAboutBox(TComponent* AOwner);

    void OKButtonClick(TObject* Sender);
    void Image1Click(TObject* Sender);
};

extern TAboutBox* AboutBox;
