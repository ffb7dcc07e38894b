// The main window: menu, toolbar, log and the maker's link strip.
#pragma once

#include <cstdint>

#include "ActnList.h"
#include "Dialogs.h"
#include "Forms.h"
#include "ImgList.h"
#include "Menus.h"
#include "ui_main.h"

class TFormQuorvant : public TForm, public Ui::TFormQuorvant {
    Q_OBJECT
public:
    explicit TFormQuorvant(TComponent* AOwner);

    // The components that are not laid out in main.ui.
    TOpenDialog* OpenDialog1 = nullptr;
    TActionList* ActionList1 = nullptr;
    TFileExit* actFileExit = nullptr;
    TAction* ActOpenFile = nullptr;
    TTBImageList* TBColdImages24by24 = nullptr;
    TTBImageList* TBHotImages24by24 = nullptr;
    TTBImageList* TBHotImages16by16 = nullptr;
    TTBImageList* TBColdImages16by16 = nullptr;
    TAction* actHelp = nullptr;
    TAction* actAbout = nullptr;
    TMenuItem* RepairZipFile2 = nullptr;
    QAction* N1 = nullptr;
    TMenuItem* Exit1 = nullptr;
    TMenuItem* QuorvantHelp1 = nullptr;
    QAction* N2 = nullptr;
    TMenuItem* AboutQuorvant1 = nullptr;

    void ActOpenFileExecute(TObject* Sender);
    void AboutQuorvant1Click(TObject* Sender);
    void actHelpExecute(TObject* Sender);
    void Image2Click(TObject* Sender);

private:
    void ZipFixFileFound(TObject* Sender, const String& Filename, bool FileInfoIsOK);
    void RepairInto(const String& SourceName, const String& TargetName);
    void CreateImageLists();
    void CreateActions();
    void CreateMenuItems();
    void BindToolbar();
    void BindLinkStrip();
    void ShowIntroduction();

    std::int32_t FRecoveredCount = 0;
    std::int32_t FFileCount = 0;
};

extern TFormQuorvant* FormQuorvant;

// The name of the rebuilt archive: SourceName with the text from its last dot
// on replaced by "_repaired.zip", when no path delimiter ("/", "\\" or ":")
// follows that dot; otherwise SourceName with "_repaired.zip" appended.
String RepairedFileName(const String& SourceName);
