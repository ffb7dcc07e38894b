// plaintext-log SOURCE TARGET: the window's repair log in a read-only
// QPlainTextEdit, for a benchmark beside the window. Return runs the repair:
// the log's lines are gathered as the window writes them and go into the
// edit in one insertion, which then scrolls to the end. Ctrl+Q quits.
#include <QApplication>
#include <QFont>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QString>
#include <QTextCursor>
#include <QTextOption>

#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "RepairLog.h"
#include "ZipFix.h"

namespace {

// The lines of one repair, back to back with a line feed between them.
class TGatheredLog {
public:
    void Add(std::string_view Line)
    {
        StartLine();
        FText += Line;
    }

    void FileFound(const String& Filename, bool FileInfoIsOK)
    {
        ++FFileCount;
        if (FileInfoIsOK)
            ++FRecoveredCount;
        StartLine();
        FText += repairlog::EntryLineStart(FileInfoIsOK);
        FText += repairlog::ShownName(Filename);
    }

    void AddSummary() { Add(repairlog::SummaryLine(FRecoveredCount, FFileCount)); }

    const std::string& Text() const { return FText; }

private:
    void StartLine()
    {
        if (FLineCount++ > 0)
            FText += '\n';
    }

    std::string FText;
    long long FLineCount = 0;
    long long FRecoveredCount = 0;
    long long FFileCount = 0;
};

// The lines that the window's repair command writes for Source into Target.
std::string RepairLog(const String& Source, const String& Target)
{
    TGatheredLog log;
    log.Add(repairlog::ProcessingLine(Source));
    log.Add("");
    TZipFix zipFix(nullptr);
    zipFix.SetOnFileFound(
        [&log](TObject*, const String& Filename, bool FileInfoIsOK) { log.FileFound(Filename, FileInfoIsOK); });
    zipFix.FixFile(Source, Target);
    log.Add("");
    log.AddSummary();
    log.Add("");
    log.Add(repairlog::OldFileLine(Source));
    log.Add(repairlog::NewFileLine(Target));
    return log.Text();
}

// As the earlier log was set up: read-only, selectable by mouse and keyboard,
// wrapped at the widget's width, tab stops every eight average characters.
void SetUpLog(QPlainTextEdit& Log)
{
    Log.setReadOnly(true);
    Log.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Log.setUndoRedoEnabled(false);
    Log.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Log.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Log.setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Log.setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QFont font(QStringLiteral("Courier New"));
    font.setPixelSize(12);
    Log.setFont(font);
    Log.setTabStopDistance(8.0 * Log.fontMetrics().averageCharWidth());
    Log.setWindowTitle(QStringLiteral("plaintext-log"));
    // The window's log at its first size.
    Log.resize(477, 210);
}

// The names in the benchmark's inputs are UTF-8, which the window shows as
// such too.
void ShowRepair(QPlainTextEdit& Log, const String& Source, const String& Target)
{
    std::fputs("repairing\n", stdout);
    std::fflush(stdout);
    const std::string text = RepairLog(Source, Target);
    Log.setPlainText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    Log.moveCursor(QTextCursor::End);
    Log.ensureCursorVisible();
}

} // namespace

int main(int Argc, char** Argv)
{
    QApplication application(Argc, Argv);
    if (Argc != 3) {
        std::fprintf(stderr, "usage: plaintext-log SOURCE TARGET\n");
        return 2;
    }
    const String source = Argv[1];
    const String target = Argv[2];

    QPlainTextEdit log;
    SetUpLog(log);
    int status = 0;
    const QShortcut repair(QKeySequence(Qt::Key_Return), &log, [&] {
        try {
            ShowRepair(log, source, target);
        } catch (const Exception& E) {
            std::fprintf(stderr, "%s\n", E.Message().c_str());
            status = 1;
            QApplication::quit();
        } catch (const std::exception& E) {
            std::fprintf(stderr, "%s\n", E.what());
            status = 1;
            QApplication::quit();
        }
    });
    const QShortcut quit(QKeySequence(Qt::CTRL | Qt::Key_Q), &log, &QApplication::quit);
    log.show();
    const int loopStatus = QApplication::exec();
    return status != 0 ? status : loopStatus;
}
