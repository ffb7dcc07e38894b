// A memo's selection as plain text, for the clipboard and for drags.
#pragma once

#include <QMimeData>
#include <QString>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "MemoLines.h"

using TLineOf = std::function<std::string_view(std::size_t Line)>;

// The shown text from From to To, its lines joined with "\n".
QString TextBetween(TTextPos From, TTextPos To, const TLineOf& LineOf);

// A selection as plain text, made only when a reader asks for it, so that
// a selection of millions of lines costs nothing until it is pasted. It
// reads the memo's lines until Keep copies the ones it spans.
class TSelectionData : public QMimeData {
public:
    TSelectionData(const TMemoLines& Lines, TTextPos From, TTextPos To) : FLines(&Lines), FFrom(From), FTo(To) {}

    // Copies the bytes of the range's lines, before the lines go.
    void Keep();

    QStringList formats() const override;
    bool hasFormat(const QString& MimeType) const override;

protected:
    QVariant retrieveData(const QString& MimeType, QMetaType Type) const override;

private:
    std::string_view LineOf(std::size_t Line) const;

    const TMemoLines* FLines;
    TTextPos FFrom;
    TTextPos FTo;
    std::string FBytes; // the lines of the range, once kept
    std::vector<std::size_t> FEnds;
    mutable std::optional<QString> FText;
};
