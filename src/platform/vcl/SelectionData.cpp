/*
 * The selection's text is built only on request: retrieveData makes it once with TextBetween,
 * stores it in FText and hands out that copy afterwards. The bytes come through LineOf, which
 * reads the memo's own lines until Keep has copied them and the copy from then on. Keep has to run
 * while the memo's lines can still be read.
 */
#include "SelectionData.h"

#include "Controls.h"

namespace {

const QString TextPlain = QStringLiteral("text/plain");

} // namespace

QString TextBetween(TTextPos From, TTextPos To, const TLineOf& LineOf)
{
    QString text;
    for (std::size_t line = From.Line; line <= To.Line; ++line) {
        const QString shown = DisplayText(LineOf(line));
        // Columns count in the shown text, not in bytes. From column 2 of "abcd" to column 1 of a
        // next line "xyz" gives "cd\nx".
        const int start = line == From.Line ? From.Column : 0;
        const int end = line == To.Line ? To.Column : static_cast<int>(shown.size());
        if (line != From.Line)
            text += QLatin1Char('\n');
        text += QStringView(shown).mid(start, end - start);
    }
    return text;
}

void TSelectionData::Keep()
{
    // Once FText is set, LineOf is not called again, so no bytes need keeping.
    if (!FLines || FText)
        return;
    const std::string_view first = FLines->Line(FFrom.Line);
    std::size_t end = 0;
    for (std::size_t line = FFrom.Line; line <= FTo.Line; ++line) {
        const std::string_view bytes = FLines->Line(line);
        // The lines lie back to back, so the distance from the first line's start is also the
        // offset in the copy: "ab" and "cde" end at 2 and 5.
        end = static_cast<std::size_t>(bytes.data() - first.data()) + bytes.size();
        FEnds.push_back(end);
    }
    FBytes.assign(first.data(), end);
    FLines = nullptr;
}

QStringList TSelectionData::formats() const { return {TextPlain}; }

bool TSelectionData::hasFormat(const QString& MimeType) const { return MimeType == TextPlain; }

QVariant TSelectionData::retrieveData(const QString& MimeType, QMetaType) const
{
    if (MimeType != TextPlain)
        return {};
    if (!FText)
        FText = TextBetween(FFrom, FTo, [this](std::size_t Line) { return LineOf(Line); });
    return *FText;
}

std::string_view TSelectionData::LineOf(std::size_t Line) const
{
    if (FLines)
        return FLines->Line(Line);
    const std::size_t index = Line - FFrom.Line;
    const std::size_t start = index == 0 ? 0 : FEnds[index - 1];
    return std::string_view(FBytes).substr(start, FEnds[index] - start);
}
