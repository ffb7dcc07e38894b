// The repair command through the real open dialog: its log, its cleanup on
// every path, the target's name, and what bad input brings.
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ExpectedTexts.h"
#include "DriverRun.h"
#include "GuiTestSupport.h"
#include "TestFiles.h"
#include "ZipBuilder.h"
#include "ZipReader.h"
#include "main.h"

namespace {

using guitest::AcceptMessageBox;
using guitest::MessageBoxSeen;
using guitest::ModalDriver;
using guitest::SendAltLetter;
using guitest::ShownLines;
using ziptest::Bytes;
using ziptest::LocalHeader;
using ziptest::TempDir;
using ziptest::ZipBuilder;
using Lines = std::vector<std::string>;

// Types Path into the dialog's name field, which has the focus as when the
// user types, and presses Return.
void TypeFileName(QFileDialog& Dialog, const std::string& Path)
{
    // The field is found by the object name that Qt's own file dialog gives it, so this needs the
    // non-native dialog. A failing ASSERT leaves only this helper, and the step that called it
    // runs on.
    auto* name = Dialog.findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    Dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Dialog));
    name->setFocus();
    // Path holds the name as the file system's bytes; decodeName turns them into the QString that
    // the field takes, which matters for names beyond ASCII.
    name->setText(QFile::decodeName(QByteArray::fromStdString(Path)));
    QTest::keyClick(name, Qt::Key_Return);
}

// The returned step runs later, inside the dialog's modal loop, so it captures Path and WhileUp by
// value. WhileUp runs before the typing, because Return closes the dialog once the name is
// accepted.
ModalDriver::Step TypeIntoFileDialog(const std::string& Path, std::function<void(QFileDialog&)> WhileUp = {})
{
    return [=](QWidget& Dialog) {
        auto* dialog = qobject_cast<QFileDialog*>(&Dialog);
        ASSERT_NE(dialog, nullptr) << "expected the open dialog";
        if (WhileUp)
            WhileUp(*dialog);
        TypeFileName(*dialog, Path);
    };
}

// Closes the dialog with reject() after WhileUp. An ASSERT that fails inside WhileUp returns from
// WhileUp alone, so the dialog is still rejected and the modal loop ends.
ModalDriver::Step CancelFileDialog(std::function<void(QFileDialog&)> WhileUp = {})
{
    return [=](QWidget& Dialog) {
        auto* dialog = qobject_cast<QFileDialog*>(&Dialog);
        ASSERT_NE(dialog, nullptr) << "expected the open dialog";
        if (WhileUp)
            WhileUp(*dialog);
        dialog->reject();
    };
}

Bytes FileBytes(const std::string& Name) { return ziptest::ReadFileBytes(Name); }

bool Exists(const std::string& Name) { return std::filesystem::exists(Name); }

// The candidates of the worked example: kept, given up with its name (its
// data runs past the end of the file), given up with an unusable name, kept.
Bytes FourCandidates()
{
    // Only the five bytes of "bravo" follow this header, while it claims 100000. Both sizes are
    // raised together, so the entry does not also claim more compressed than uncompressed bytes,
    // which is the separate defect that ThreeNoneKept builds.
    LocalHeader runsPastEnd = ziptest::StoredHeader("b.txt", ziptest::ToBytes("bravo"));
    runsPastEnd.CompressedSize = runsPastEnd.UncompressedSize = 100000;
    // The control character 0x01 makes the name unusable, so the log shows "Unknown Filename" in
    // its place. The hex escape ends at the "n", which is not a hex digit.
    LocalHeader unusableName = ziptest::StoredHeader("bad\x01name", ziptest::ToBytes("x"));
    return ZipBuilder()
        .StoredEntry("a.txt", "alpha")
        .Header(runsPastEnd)
        .Data("bravo")
        .Header(unusableName)
        .Data("x")
        .StoredEntry("docs/c.txt", "charlie")
        .Result();
}

// Three entries that claim more compressed than uncompressed bytes.
Bytes ThreeNoneKept()
{
    ZipBuilder archive;
    for (const char* name : {"one", "two", "three"}) {
        // The header is made for ten bytes of data, then its uncompressed size is lowered to 5.
        // The data itself is complete, so 10 compressed against 5 uncompressed is what gets the
        // entry given up.
        LocalHeader header = ziptest::StoredHeader(name, ziptest::ToBytes("0123456789"));
        header.UncompressedSize = 5;
        archive.Header(header).Data("0123456789");
    }
    return archive.Result();
}

// Fixture for the repair command. A test writes its archive into Folder, runs the command through
// RunRepair or one of its two wrappers, and then compares Log() with the lines that RepairLog
// builds.
class Repair : public guitest::WindowsTest {
protected:
    // Runs the repair command from its toolbar button with the steps for its dialogs.
    void RunRepair(std::vector<ModalDriver::Step> Steps)
    {
        // The driver must exist before the click: click() runs the whole command, modal dialogs
        // included, and returns only when they are closed. The steps are therefore listed in the
        // order in which the dialogs come up.
        ModalDriver driver(std::move(Steps));
        Main()->TBItem1->click();
    }

    // Repairs Path, which the test expects to succeed.
    void RepairFile(const std::string& Path) { RunRepair({TypeIntoFileDialog(Path)}); }

    // Repairs Path, which the test expects to fail; returns the error box.
    MessageBoxSeen RepairFailing(const std::string& Path)
    {
        // The second step calls ExpectIdle while the error box is still up, so the cursor and the
        // actions must be restored before the box is shown, not just after it. The box is then
        // accepted and its caption and text land in seen, which is read once RunRepair has
        // returned.
        MessageBoxSeen seen;
        RunRepair({TypeIntoFileDialog(Path), [&](QWidget& Box) {
                       ExpectIdle();
                       AcceptMessageBox(seen)(Box);
                   }});
        return seen;
    }

    // Gives the lines as the memo stores them, byte for byte. ShownLines gives the displayed text
    // instead, and the two differ for names that are not valid UTF-8.
    Lines Log() const
    {
        Lines lines;
        for (int i = 0; i < Main()->memLog->Lines().Count(); ++i)
            lines.push_back(Main()->memLog->Lines().Strings(i));
        return lines;
    }

    // No command runs: the default cursor and both actions with their items enabled.
    void ExpectIdle() const
    {
        EXPECT_EQ(Screen->Cursor(), crDefault);
        // A null override cursor means that Qt's stack of override cursors is empty, so a busy
        // cursor that was set twice and restored once would be caught here.
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_TRUE(Main()->ActOpenFile->Enabled());
        EXPECT_TRUE(Main()->actFileExit->Enabled());
        EXPECT_TRUE(Main()->TBItem1->isEnabled());
        EXPECT_TRUE(Main()->Exit1->isEnabled());
    }

    // The log of a repair that ran to its end.
    static Lines RepairLog(const std::string& Source, const std::string& Target, const Lines& Candidates,
                           const std::string& Summary)
    {
        // The result has two leading lines, one line for each candidate and five closing lines, so
        // n candidates give n + 7 lines: 11 for FourCandidates, 7 when there are none. With no
        // candidates two empty lines follow each other.
        Lines log = {"Processing " + Source, ""};
        log.insert(log.end(), Candidates.begin(), Candidates.end());
        log.insert(log.end(), {"", Summary, "", "Old zip file: \t" + Source,
                               "New zip file: \t" + Target});
        return log;
    }

    // GoogleTest builds a new fixture object for each test, so the files of one test do not meet
    // those of another.
    TempDir Folder;
};

TEST_F(Repair, LogsEveryCandidateTheSummaryAndBothNames)
{
    const std::string source = Folder.File("backup.zip");
    ziptest::WriteFileBytes(source, FourCandidates());
    // Counted before the run, so that an engine still owned by the form afterwards would show up
    // as a higher count.
    const int componentsBefore = Main()->ComponentCount();
    RepairFile(source);

    // docs/c.txt is recovered although b.txt claims 100000 bytes: the scan goes on behind a header
    // it gives up and does not skip the length claimed there. Both given-up candidates count in
    // the total, hence 2 out of 4.
    EXPECT_EQ(Log(), RepairLog(source, Folder.File("backup_repaired.zip"),
                               {"Recovered OK:\ta.txt", "Corrupted file:\tb.txt", "Corrupted file:\tUnknown Filename",
                                "Recovered OK:\tdocs/c.txt"},
                               "Recovered 2 out of 4 files."));
    EXPECT_EQ(ShownLines(*Main()->memLog), Log());
    const auto rebuilt = ziptest::ReadRebuiltArchive(FileBytes(Folder.File("backup_repaired.zip")));
    ASSERT_EQ(rebuilt.Entries.size(), 2u);
    EXPECT_EQ(rebuilt.Entries[0].Name, "a.txt");
    EXPECT_EQ(rebuilt.Entries[1].Name, "docs/c.txt");
    ExpectIdle();
    EXPECT_EQ(Main()->ComponentCount(), componentsBefore) << "the engine is freed";
}

// Many candidates, kept and given up, some with 8-bit names: the log holds
// salvage-file's lines between its own, copies whole as shown, and ends on
// its last line once control returns.
TEST_F(Repair, ManyEntriesLogExactlyTheLinesOfSalvageFile)
{
    ZipBuilder archive;
    for (int i = 0; i < 20000; ++i) {
        // Each 101st name, from 0 on, carries the single byte 0xEF, which is not valid UTF-8
        // before "v". Each 13th entry is given up for its sizes, so the multiples of 1313 have
        // both properties.
        const std::string name = "dir/entry-" + std::to_string(i) + (i % 101 == 0 ? "-na\xEFve" : "") + ".txt";
        if (i % 13 == 0) {
            LocalHeader header = ziptest::StoredHeader(name, ziptest::ToBytes("0123456789"));
            header.UncompressedSize = 5;
            archive.Header(header).Data("0123456789");
        } else {
            archive.StoredEntry(name, "data " + std::to_string(i));
        }
    }
    const std::string source = Folder.File("many.zip");
    ziptest::WriteFileBytes(source, archive.Result());
    // The same source goes through the command-line driver into a target of its own, so the
    // window's log and archive can be compared with a second, independent run.
    const ziptest::DriverRun driver = ziptest::RunSalvageFile(source, Folder.File("driver.zip"));
    ASSERT_EQ(driver.ExitCode, 0) << driver.Errors;
    Lines candidates;
    // Splits at the line feeds: "a\nb\n" gives "a" with start 0 and end 1, then "b" with start 2
    // and end 3. Text behind the last line feed would be dropped, so the count below holds only if
    // the last line is terminated too.
    for (std::size_t start = 0, end; (end = driver.Output.find('\n', start)) != std::string::npos; start = end + 1)
        candidates.push_back(driver.Output.substr(start, end - start));
    ASSERT_EQ(candidates.size(), 20001u);
    // The driver prints the summary as its last line, after the 20000 candidates. It is taken off
    // the list because RepairLog puts an empty line before and after it.
    const std::string summary = candidates.back();
    candidates.pop_back();

    RepairFile(source);
    const Lines log = RepairLog(source, Folder.File("many_repaired.zip"), candidates, summary);
    EXPECT_EQ(Log(), log);
    EXPECT_EQ(FileBytes(Folder.File("many_repaired.zip")), FileBytes(Folder.File("driver.zip")));

    TMemo& memo = *Main()->memLog;
    QApplication::processEvents();
    EXPECT_EQ(memo.verticalScrollBar()->value(), memo.verticalScrollBar()->maximum());
    // A scroll bar at its maximum does not prove that the last line can be seen whole, so its
    // rectangle is checked against the viewport as well.
    EXPECT_TRUE(memo.viewport()->rect().contains(memo.LineRect(memo.Lines().Count() - 1)));
    const Lines shown = ShownLines(memo);
    // Two lines precede the candidates, so entry 101 stands at index 103. It is kept, since 101 is
    // no multiple of 13, and its byte 0xEF is shown as U+00EF, which is C3 AF in UTF-8.
    EXPECT_EQ(shown[2 + 101], "Recovered OK:\tdir/entry-101-na\xC3\xAFve.txt");
    std::string copied;
    // Puts a line feed before each line but the first. The first is recognised by its address,
    // because an empty first line would leave copied empty at the second line too: "" and "a" must
    // give "\na".
    for (const std::string& line : shown)
        copied += (copied.empty() && &line == shown.data() ? "" : "\n") + line;
    memo.SelectAll();
    EXPECT_EQ(memo.SelText().toStdString(), copied);
}

TEST_F(Repair, LogsNamesByteForByte)
{
    const std::string source = Folder.File("names.zip");
    // The first name is valid UTF-8, the second has a lone 0xEF. The log must store both
    // unchanged, and only the display may turn the lone byte into the two bytes C3 AF.
    ziptest::WriteFileBytes(source, ZipBuilder()
                                        .StoredEntry("caf\xC3\xA9.txt", "utf-8")
                                        .StoredEntry("na\xEFve.txt", "windows-1252")
                                        .Result());
    RepairFile(source);
    ASSERT_GE(Log().size(), 4u);
    EXPECT_EQ(Log()[2], "Recovered OK:\tcaf\xC3\xA9.txt");
    EXPECT_EQ(Log()[3], "Recovered OK:\tna\xEFve.txt");
    EXPECT_EQ(ShownLines(*Main()->memLog)[3], "Recovered OK:\tna\xC3\xAFve.txt");
}

TEST_F(Repair, WhileTheDialogIsUpTheCursorIsBusyAndBothActionsAreOff)
{
    TFormQuorvant& form = *Main();
    // The checks run inside the step, so without this flag the test would pass if no dialog came
    // up at all.
    bool sawDialog = false;
    RunRepair({CancelFileDialog([&](QFileDialog& Dialog) {
        sawDialog = true;
        EXPECT_TRUE(Dialog.testOption(QFileDialog::DontUseNativeDialog));
        // AnyFile lets the dialog accept a name that does not exist. The test with the missing
        // source needs that to get past the dialog and reach the error box.
        EXPECT_EQ(Dialog.fileMode(), QFileDialog::AnyFile);
        EXPECT_EQ(Screen->Cursor(), crHourGlass);
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        for (QAction* item : {static_cast<QAction*>(form.RepairZipFile2), static_cast<QAction*>(form.Exit1)})
            EXPECT_FALSE(item->isEnabled());
        EXPECT_FALSE(form.TBItem1->isEnabled());
        EXPECT_FALSE(form.TBItem2->isEnabled());
        EXPECT_TRUE(form.actHelp->Enabled());
        EXPECT_TRUE(form.actAbout->Enabled());
        EXPECT_EQ(form.memLog->Lines().Count(), 0);
    })});
    EXPECT_TRUE(sawDialog);
}

TEST_F(Repair, CancelLeavesAnEmptyLogNoFileAndEverythingRestored)
{
    // Help fills the log first, so the empty log after the cancel shows that the command cleared
    // it rather than that nothing had been written.
    Main()->actHelp->Execute();
    {
        ModalDriver driver({CancelFileDialog()});
        SendAltLetter(*Main(), Qt::Key_R);
    }
    EXPECT_TRUE(Log().empty());
    EXPECT_TRUE(ShownLines(*Main()->memLog).empty());
    EXPECT_TRUE(std::filesystem::is_empty(Folder.Path()));
    ExpectIdle();
}

TEST_F(Repair, ASourceThatCannotBeOpenedEndsInTheErrorBoxAfterTheCleanup)
{
    const std::string source = Folder.File("missing");
    const int componentsBefore = Main()->ComponentCount();
    const MessageBoxSeen box = RepairFailing(source);
    EXPECT_EQ(box.Caption, expected::Title);
    EXPECT_EQ(box.Text, "Cannot open file " + source + ".");
    EXPECT_EQ(Log(), (Lines{"Processing " + source, ""}));
    // The empty target shows the order of the steps: it is created before the source is opened,
    // and it stays behind when that fails. "missing" has no extension, so the suffix is simply
    // appended.
    ASSERT_TRUE(Exists(Folder.File("missing_repaired.zip")));
    EXPECT_TRUE(FileBytes(Folder.File("missing_repaired.zip")).empty());
    ExpectIdle();
    EXPECT_EQ(Main()->ComponentCount(), componentsBefore) << "the engine is freed";
}

TEST_F(Repair, ATargetThatCannotBeCreatedEndsInTheErrorBoxAndTheSourceIsNeverRead)
{
    const std::string source = Folder.File("backup.zip");
    ziptest::WriteFileBytes(source, FourCandidates());
    // A folder that already has the target's name makes creating the file fail whatever rights the
    // user has, so the test also works for the superuser.
    std::filesystem::create_directory(Folder.File("backup_repaired.zip"));
    const MessageBoxSeen box = RepairFailing(source);
    // rfind with position 0 can match only at the start, so this tests for a prefix. What stands
    // between the file name and the final period is left open.
    EXPECT_EQ(box.Text.rfind("Cannot create file " + Folder.File("backup_repaired.zip"), 0), 0u) << box.Text;
    EXPECT_EQ(box.Text.back(), '.');
    EXPECT_EQ(Log(), (Lines{"Processing " + source, ""}));
    EXPECT_EQ(FileBytes(source), FourCandidates());
    ExpectIdle();
}

TEST_F(Repair, ASourceWithoutCandidatesLogsNoEntryAndLeavesAnEmptyTarget)
{
    const struct {
        const char* Name;
        const char* Target;
        Bytes Content;
    } cases[] = {
        {"empty.zip", "empty_repaired.zip", {}},
        {"junk.zip", "junk_repaired.zip", ZipBuilder().Junk(5000).Result()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string source = Folder.File(c.Name);
        ziptest::WriteFileBytes(source, c.Content);
        RepairFile(source);
        // One window serves both passes, so the second comparison also fails if lines of the first
        // repair are still in the log.
        EXPECT_EQ(Log(), RepairLog(source, Folder.File(c.Target), {}, "Recovered 0 out of 0 files."));
        EXPECT_TRUE(FileBytes(Folder.File(c.Target)).empty());
    }
}

TEST_F(Repair, ThreeCandidatesNoneKeptStillLogBothNames)
{
    const std::string source = Folder.File("bad.zip");
    ziptest::WriteFileBytes(source, ThreeNoneKept());
    RepairFile(source);
    EXPECT_EQ(Log(), RepairLog(source, Folder.File("bad_repaired.zip"), {"Corrupted file:\tone", "Corrupted file:\ttwo", "Corrupted file:\tthree"},
                               "Recovered 0 out of 3 files."));
    EXPECT_TRUE(FileBytes(Folder.File("bad_repaired.zip")).empty());
}

TEST_F(Repair, ASecondRepairStartsFromScratchAndTheDialogOffersTheLastPick)
{
    const std::string first = Folder.File("first.zip");
    const std::string second = Folder.File("second.zip");
    ziptest::WriteFileBytes(first, FourCandidates());
    ziptest::WriteFileBytes(second, ZipBuilder().StoredEntry("only.txt", "one").Result());
    RepairFile(first);
    Main()->actHelp->Execute();

    std::string offered;
    // The callback reads the field before TypeFileName overwrites it, so it sees the dialog's own
    // proposal: the file name of the last pick, without its folder.
    RunRepair({TypeIntoFileDialog(second, [&](QFileDialog& Dialog) {
        offered = Dialog.findChild<QLineEdit*>("fileNameEdit")->text().toStdString();
    })});
    EXPECT_EQ(offered, "first.zip");
    EXPECT_EQ(Log(), RepairLog(second, Folder.File("second_repaired.zip"), {"Recovered OK:\tonly.txt"}, "Recovered 1 out of 1 files."));
}

TEST_F(Repair, RepairingTheSameArchiveTwiceReplacesTheFirstResult)
{
    const std::string source = Folder.File("backup.zip");
    const std::string target = Folder.File("backup_repaired.zip");
    ziptest::WriteFileBytes(source, FourCandidates());
    RepairFile(source);
    const Bytes firstResult = FileBytes(target);
    // The 100000 bytes are far more than the repaired archive needs. If the second run wrote over
    // the old file without cutting it off, a tail of junk would remain and the comparison below
    // would fail.
    ziptest::WriteFileBytes(target, ZipBuilder().Junk(100000).Result());
    RepairFile(source);
    EXPECT_EQ(FileBytes(target), firstResult);
    EXPECT_EQ(Log().back(), "New zip file: \t" + target);
}

TEST_F(Repair, APathWithCharactersBeyondAsciiReachesTheEngineAsTheFileSystemsBytes)
{
    std::filesystem::create_directory(Folder.File("D\xC3\xA9j\xC3\xA0 vu"));
    // The literal is split after \xA9 because a hex escape takes in all hex digits that follow,
    // and the "e" of "es.zip" is one.
    const std::string source = Folder.File("D\xC3\xA9j\xC3\xA0 vu/donn\xC3\xA9" "es.zip");
    ziptest::WriteFileBytes(source, ZipBuilder().StoredEntry("a.txt", "alpha").Result());
    RepairFile(source);
    const std::string target = Folder.File("D\xC3\xA9j\xC3\xA0 vu/donn\xC3\xA9" "es_repaired.zip");
    EXPECT_EQ(Log(), RepairLog(source, target, {"Recovered OK:\ta.txt"}, "Recovered 1 out of 1 files."));
    EXPECT_TRUE(Exists(target));
}

TEST_F(Repair, BadInputEndsInAClearErrorBoxAndLeavesTheSourceAlone)
{
    const std::string archive = Folder.File("backup.zip");
    const Bytes content = FourCandidates();
    ziptest::WriteFileBytes(archive, content);
    // The sources are made by functions because the cases build on each other: the last two use
    // the same target name, so each link may be created only when its turn comes.
    const struct {
        const char* Name;
        std::function<std::string()> MakeSource; // returns the name to type
        std::string Shown;                       // the start of the box's text
    } cases[] = {
        {"a FIFO",
         [&] {
             // A blocking open of a FIFO for reading waits for a writer, and there is none here,
             // so a repair that simply opened it would hang instead of showing the box.
             const std::string fifo = Folder.File("pipe.zip");
             EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
             return fifo;
         },
         "Cannot open file " + Folder.File("pipe.zip")},
        {"2 GiB or more",
         [&] {
             const std::string huge = Folder.File("huge.zip");
             ziptest::WriteFileBytes(huge, {});
             // The size is 2147483648, one more than a signed 32-bit integer can hold. The shift
             // is done in uintmax_t because 1 << 31 does not fit an int. resize_file sets the
             // length without the test writing the data.
             std::filesystem::resize_file(huge, std::uintmax_t{1} << 31);
             return huge;
         },
         "Cannot open file " + Folder.File("huge.zip")},
        {"a target that is a symbolic link to the source",
         [&] {
             // Opening this target for writing would follow the link and empty the archive being
             // repaired. The comparison of the archive with content below guards against that.
             std::filesystem::create_symlink(archive, Folder.File("backup_repaired.zip"));
             return archive;
         },
         "Cannot create file " + Folder.File("backup_repaired.zip")},
        {"a target that is a hard link to the source",
         [&] {
             // remove() deletes the symbolic link of the case before, not the archive it points
             // to. A hard link is a second name of the same file, so no link can be seen in the
             // path itself; only the file's identity gives it away.
             std::filesystem::remove(Folder.File("backup_repaired.zip"));
             std::filesystem::create_hard_link(archive, Folder.File("backup_repaired.zip"));
             return archive;
         },
         "Cannot create file " + Folder.File("backup_repaired.zip")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string source = c.MakeSource();
        const MessageBoxSeen box = RepairFailing(source);
        EXPECT_EQ(box.Text.rfind(c.Shown, 0), 0u) << box.Text;
        EXPECT_EQ(box.Text.back(), '.');
        EXPECT_EQ(Log(), (Lines{"Processing " + source, ""}));
        EXPECT_EQ(FileBytes(archive), content);
        ExpectIdle();
    }
    Main()->actHelp->Execute();
    // The help text has 13 lines and replaces the two that the last failed repair left in the log.
    EXPECT_EQ(Log().size(), 13u) << "the window goes on";
}

TEST_F(Repair, AFileWithoutReadPermissionEndsInTheErrorBox)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser reads files without read permission";
    const std::string source = Folder.File("locked.zip");
    ziptest::WriteFileBytes(source, FourCandidates());
    std::filesystem::permissions(source, std::filesystem::perms::none);
    const MessageBoxSeen box = RepairFailing(source);
    EXPECT_EQ(box.Text, "Cannot open file " + source + ".");
    // Read permission is given back first, as FileBytes could not open the file for the comparison
    // otherwise.
    std::filesystem::permissions(source, std::filesystem::perms::owner_read);
    EXPECT_EQ(FileBytes(source), FourCandidates());
}

TEST_F(Repair, AFolderTypedIntoTheDialogOpensTheFolderInsteadOfRepairingIt)
{
    const std::string folder = Folder.File("inner.zip");
    std::filesystem::create_directory(folder);
    // The folder is typed from within WhileUp, so the dialog can be inspected after Return. It has
    // moved into the folder and is still open, and the step then cancels it.
    RunRepair({CancelFileDialog([&](QFileDialog& Dialog) {
        TypeFileName(Dialog, folder);
        EXPECT_TRUE(Dialog.isVisible());
        EXPECT_EQ(Dialog.directory().absolutePath().toStdString(), folder);
    })});
    EXPECT_TRUE(Log().empty());
    EXPECT_FALSE(Exists(Folder.File("inner_repaired.zip")));
    ExpectIdle();
}

TEST(TargetName, ReplacesTheFileNamesOwnExtensionOrAppends)
{
    // Only a dot behind the last separator counts, where backslash, slash and colon all separate,
    // and only the last such dot. So "backup.tar.gz" loses ".gz", "Old.Archives\backup" loses
    // nothing, ".zip" leaves an empty stem and "backup." loses just its dot. A name that already
    // ends in "_repaired" gets the suffix again.
    const struct {
        const char* Source;
        const char* Target;
    } cases[] = {
        {"D:\\Archives\\backup.zip", "D:\\Archives\\backup_repaired.zip"},
        {"D:\\Archives\\BACKUP.ZIP", "D:\\Archives\\BACKUP_repaired.zip"},
        {"D:\\Archives\\backup.tar.gz", "D:\\Archives\\backup.tar_repaired.zip"},
        {"D:\\Archives\\backup", "D:\\Archives\\backup_repaired.zip"},
        {"D:\\Old.Archives\\backup", "D:\\Old.Archives\\backup_repaired.zip"},
        {"D:\\Archives\\backup_repaired.zip", "D:\\Archives\\backup_repaired_repaired.zip"},
        {"D:\\Archives\\.zip", "D:\\Archives\\_repaired.zip"},
        {"C:backup", "C:backup_repaired.zip"},
        {"/home/u/backup.zip", "/home/u/backup_repaired.zip"},
        {"/home/u/my.dir/backup", "/home/u/my.dir/backup_repaired.zip"},
        {"/home/u/backup.tar.gz", "/home/u/backup.tar_repaired.zip"},
        {"/home/u/.zip", "/home/u/_repaired.zip"},
        {"/home/u/backup.", "/home/u/backup_repaired.zip"},
        {"backup", "backup_repaired.zip"},
        {"/home/u/caf\xC3\xA9.zip", "/home/u/caf\xC3\xA9_repaired.zip"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Source);
        EXPECT_EQ(RepairedFileName(c.Source), c.Target);
    }
}

} // namespace
