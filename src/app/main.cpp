/*
 * Builds the main window and runs its repair command. The constructor makes image lists, actions,
 * menu items and toolbar bindings in that order, since each step uses objects of earlier ones. A
 * repair takes a file name from the dialog, derives the target name and runs one engine, whose
 * events come back to the window, which writes a log line for each and counts it. The two counts
 * belong to the window, so each repair zeroes them before it starts and reads them for the summary
 * once the engine returns.
 */
#include "main.h"

#include <initializer_list>
#include <memory>
#include <string>

#include "LinkLabel.h"
#include "Product.h"
#include "RepairLog.h"
#include "ShellApi.h"
#include "ZipFix.h"
#include "about.h"

TFormQuorvant* FormQuorvant = nullptr;

namespace {

const String ProductName = product::ProductName;
const String MakerWebHost = product::MakerWebHost;
const String RuleLine(62, '-');

// Returns the object it was given, so that creating, naming and storing a component fit in one
// expression.
template <class TObjectClass>
TObjectClass* Named(TObjectClass* Object, const char* Name)
{
    Object->setObjectName(QString::fromLatin1(Name));
    return Object;
}

// Filled by position in CreateActions, so a change in the order of the fields must be made in each
// braced list there too.
struct TActionSettings {
    const char* Name;
    const char* Category;
    String Caption;
    String Hint;
    int ImageIndex;
};

template <class TActionClass>
TActionClass* Configured(TActionClass* Action, const TActionSettings& Settings)
{
    Named(Action, Settings.Name);
    Action->SetCategory(Settings.Category);
    Action->SetCaption(Settings.Caption);
    Action->SetHint(Settings.Hint);
    Action->SetImageIndex(Settings.ImageIndex);
    return Action;
}

void AddLines(TMemo& Memo, std::initializer_list<String> Lines)
{
    for (const String& line : Lines)
        Memo.Lines().Add(line);
}

// Gives the cursor and the repair's two actions back on every way out of the
// repair command, in the reverse order of taking them.
class TRepairCleanup {
public:
    // Takes nothing itself: the caller has already disabled both actions and set the cursor. It
    // holds references, so both actions must outlive it.
    TRepairCleanup(TAction& Repair, TAction& Exit) : FRepair(Repair), FExit(Exit) {}
    // A copy would give everything back a second time, and possibly while the repair still runs.
    TRepairCleanup(const TRepairCleanup&) = delete;
    TRepairCleanup& operator=(const TRepairCleanup&) = delete;
    ~TRepairCleanup()
    {
        Screen->SetCursor(crDefault);
        FExit.SetEnabled(true);
        FRepair.SetEnabled(true);
    }

private:
    TAction& FRepair;
    TAction& FExit;
};

} // namespace

String RepairedFileName(const String& SourceName)
{
    // One search for dots and delimiters together is enough: if the last of them is a dot, no
    // delimiter follows it. "data.old.zip" becomes "data.old_repaired.zip", while "a.b/c" stops at
    // the slash and becomes "a.b/c_repaired.zip". The test for npos must stay first, as it is no
    // valid index.
    const auto last = SourceName.find_last_of("./\\:");
    if (last != String::npos && SourceName[last] == '.')
        return SourceName.substr(0, last) + "_repaired.zip";
    return SourceName + "_repaired.zip";
}

TFormQuorvant::TFormQuorvant(TComponent* AOwner) : TForm(AOwner)
{
    // Creates the widgets laid out in the form, among them memLog, the menus and the toolbar that
    // the later steps fill.
    setupUi(this);
    OpenDialog1 = Named(new TOpenDialog(this), "OpenDialog1");
    CreateImageLists();
    CreateActions();
    CreateMenuItems();
    BindToolbar();
    BindLinkStrip();
    memLog->setFont(OwnFont(QStringLiteral("Courier New"), 12));
    SetCaption(product::ProductTitle);
    SetPosition(poScreenCenter);
    SetClientSize(483, 309);
    ShowIntroduction();
}

void TFormQuorvant::CreateImageLists()
{
    TBColdImages24by24 = Named(new TTBImageList(this, ":/images/TBColdImages24by24.png", 24), "TBColdImages24by24");
    TBHotImages24by24 = Named(new TTBImageList(this, ":/images/TBHotImages24by24.png", 24), "TBHotImages24by24");
    TBHotImages16by16 = Named(new TTBImageList(this, ":/images/TBHotImages16by16.png", 16), "TBHotImages16by16");
    TBColdImages16by16 = Named(new TTBImageList(this, ":/images/TBColdImages16by16.png", 16), "TBColdImages16by16");
    // The hot lists hang on the cold ones, so the menus and the toolbar need to be given only a
    // cold list.
    TBColdImages24by24->SetHotImages(TBHotImages24by24);
    TBColdImages16by16->SetHotImages(TBHotImages16by16);
}

void TFormQuorvant::CreateActions()
{
    ActionList1 = Named(new TActionList(this), "ActionList1");
    ActOpenFile = Configured(new TAction(ActionList1),
                             {"ActOpenFile", "File", "&Repair Zip File", "Select a zip file to be repaired", 1});
    actFileExit =
        Configured(new TFileExit(ActionList1), {"actFileExit", "File", "E&xit", "Exit|Quit " + ProductName, 0});
    actHelp = Configured(new TAction(ActionList1), {"actHelp", "Help", ProductName + " &Help", "Inline Help", 2});
    actAbout = Configured(new TAction(ActionList1),
                          {"actAbout", "Help", "&About " + ProductName, "About " + ProductName, -1});
    // The handlers sit on the actions, which the menu items and toolbar buttons share, so both
    // ways of starting a command reach the same method.
    ActOpenFile->OnExecute = [this](TObject* Sender) { ActOpenFileExecute(Sender); };
    actHelp->OnExecute = [this](TObject* Sender) { actHelpExecute(Sender); };
    actAbout->OnExecute = [this](TObject* Sender) { AboutQuorvant1Click(Sender); };
}

void TFormQuorvant::CreateMenuItems()
{
    RepairZipFile2 = Named(new TMenuItem(RepairZipFile1, ActOpenFile, TBColdImages16by16), "RepairZipFile2");
    N1 = Named(RepairZipFile1->addSeparator(), "N1");
    Exit1 = Named(new TMenuItem(RepairZipFile1, actFileExit, TBColdImages16by16), "Exit1");
    QuorvantHelp1 = Named(new TMenuItem(Help1, actHelp, TBColdImages16by16), "QuorvantHelp1");
    N2 = Named(Help1->addSeparator(), "N2");
    AboutQuorvant1 = Named(new TMenuItem(Help1, actAbout, TBColdImages16by16), "AboutQuorvant1");
}

void TFormQuorvant::BindToolbar()
{
    TBToolbar1->SetImages(TBColdImages24by24);
    TBItem1->SetAction(ActOpenFile);
    TBItem2->SetAction(actFileExit);
    TBItem3->SetAction(actHelp);
}

void TFormQuorvant::BindLinkStrip()
{
    // SetHyperLink below leaves this caption and its trailing space alone, because it fills only
    // an empty one.
    LinkLabel1->SetCaption(MakerWebHost + " ");
    LinkLabel1->SetLinkType(lthttp);
    LinkLabel1->SetHyperLink(MakerWebHost);
    // Replaces the font that the label's constructor set, so the underline has to be asked for
    // again.
    LinkLabel1->setFont(OwnFont(QStringLiteral("MS Sans Serif"), 13, fsUnderline));
    LinkLabel1->setLayoutDirection(Qt::LeftToRight);
    const TNotifyEvent openMakerSite = [this](TObject* Sender) { Image2Click(Sender); };
    Panel1->OnClick = openMakerSite;
    Image2->OnClick = openMakerSite;
}

void TFormQuorvant::ShowIntroduction()
{
    AddLines(*memLog, {
                          ProductName + " Version " + product::ProductVersion,
                          product::MakerCredit,
                          "Please visit our website at " + MakerWebHost,
                          "for more great data recovery utilities!",
                          "",
                          RuleLine,
                          "To START click on \"Repair Zip File\" and browse to your damaged ",
                          "zip file. Once the process of repairing is completed you will ",
                          "have a new file in the same location as your damaged zip file ",
                          "with the extension \"_repaired.zip\".",
                          RuleLine,
                      });
}

void TFormQuorvant::ActOpenFileExecute(TObject*)
{
    // Cleared before the dialog opens, so a cancelled dialog leaves an empty log.
    memLog->Clear();
    // Both actions stay off for the whole command. A second repair begun during this one would
    // clear its log and zero the counts it is still adding to.
    ActOpenFile->SetEnabled(false);
    actFileExit->SetEnabled(false);
    Screen->SetCursor(crHourGlass);
    FRecoveredCount = 0;
    FFileCount = 0;
    // Stands after the cursor and the actions are taken and before the dialog, so that the early
    // return, the normal end and an exception from the engine all give them back.
    const TRepairCleanup cleanup(*ActOpenFile, *actFileExit);

    if (!OpenDialog1->Execute())
        return;
    const String sourceName = OpenDialog1->FileName();
    const String targetName = RepairedFileName(sourceName);
    memLog->Lines().Add(repairlog::ProcessingLine(sourceName));
    memLog->Lines().Add("");
    // An exception from here skips the two lines below, so the log names the new file only after a
    // repair that ran to its end.
    RepairInto(sourceName, targetName);
    memLog->Lines().Add(repairlog::OldFileLine(sourceName));
    memLog->Lines().Add(repairlog::NewFileLine(targetName));
}

// Runs one engine, owned by the window and freed on every path, from the
// source into the target, and logs the summary.
void TFormQuorvant::RepairInto(const String& SourceName, const String& TargetName)
{
    std::unique_ptr<TZipFix> zipFix(new TZipFix(this));
    // The engine calls this from inside FixFile, once for each candidate, so the counts are final
    // when FixFile returns and the summary can be written straight after it. With three candidates
    // of which one is given up, it reads "Recovered 2 out of 3 files."
    zipFix->SetOnFileFound([this](TObject* Sender, const String& Filename, bool FileInfoIsOK) {
        ZipFixFileFound(Sender, Filename, FileInfoIsOK);
    });
    zipFix->FixFile(SourceName, TargetName);
    memLog->Lines().Add("");
    memLog->Lines().Add(repairlog::SummaryLine(FRecoveredCount, FFileCount));
    memLog->Lines().Add("");
}

void TFormQuorvant::ZipFixFileFound(TObject*, const String& Filename, bool FileInfoIsOK)
{
    // Counts kept and given-up candidates alike, while FRecoveredCount grows only for kept ones
    // and so cannot exceed it.
    ++FFileCount;
    const String line = repairlog::EntryLine(Filename, FileInfoIsOK);
    if (FileInfoIsOK)
        ++FRecoveredCount;
    memLog->Lines().Add(line);
}

// Appends to the log without clearing it, so the lines of an earlier repair stay above the help.
void TFormQuorvant::actHelpExecute(TObject*)
{
    AddLines(*memLog, {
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
                      });
}

// AboutBox is null at first; the program creates the box after this window but before the event
// loop runs, so it exists by the time a click arrives.
void TFormQuorvant::AboutQuorvant1Click(TObject*) { AboutBox->Show(); }

// Serves clicks on the panel as well as on the image; BindLinkStrip gives both the same handler.
void TFormQuorvant::Image2Click(TObject*) { ShellExecute(this, "Open", product::MakerWebAddress); }
