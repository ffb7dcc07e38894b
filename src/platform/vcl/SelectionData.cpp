#include "SelectionData.h"

#include "Controls.h"

namespace {

const QString TextPlain = QStringLiteral("text/plain");

} // namespace

QString TextBetween(const TTextRange& Range, const TLineOf& LineOf)
{
    QString text;
    for (std::size_t line = Range.FromLine; line <= Range.ToLine; ++line) {
        const QString shown = DisplayText(LineOf(line));
        const int start = line == Range.FromLine ? Range.FromColumn : 0;
        const int end = line == Range.ToLine ? Range.ToColumn : static_cast<int>(shown.size());
        if (line != Range.FromLine)
            text += QLatin1Char('\n');
        text += QStringView(shown).mid(start, end - start);
    }
    return text;
}

void TSelectionData::Keep()
{
    if (!FLines || FText)
        return;
    const std::string_view first = FLines->Line(FRange.FromLine);
    std::size_t end = 0;
    for (std::size_t line = FRange.FromLine; line <= FRange.ToLine; ++line) {
        const std::string_view bytes = FLines->Line(line);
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
        FText = TextBetween(FRange, [this](std::size_t Line) { return LineOf(Line); });
    return *FText;
}

std::string_view TSelectionData::LineOf(std::size_t Line) const
{
    if (FLines)
        return FLines->Line(Line);
    const std::size_t index = Line - FRange.FromLine;
    const std::size_t start = index == 0 ? 0 : FEnds[index - 1];
    return std::string_view(FBytes).substr(start, FEnds[index] - start);
}
