/*
 * Translates the layer's cursors, colours, fonts, shift states and 8-bit text to and from Qt's
 * types, keeping no state between calls. DisplayText walks the bytes, asks Utf8SequenceAt for a
 * sequence at each position and falls back to Cp1252Char for one byte when there is none. ToUtf8
 * does not undo this: a byte shown through the fallback comes back as UTF-8.
 */
#include "Controls.h"

#include <QFile>
#include <string>
#include <string_view>

QCursor CursorOf(TCursor Cursor)
{
    switch (Cursor) {
    case crHourGlass:
        return QCursor(Qt::WaitCursor);
    case crHandPoint:
        return QCursor(Qt::PointingHandCursor);
    default:
        return QCursor(Qt::ArrowCursor);
    }
}

QColor ColorOf(TColor Color)
{
    // Red is the lowest byte, so clBlue, 0xFF0000, gives red 0, green 0 and blue 255; the top byte
    // is ignored.
    return QColor(static_cast<int>(Color & 0xFF), static_cast<int>((Color >> 8) & 0xFF),
                  static_cast<int>((Color >> 16) & 0xFF));
}

QFont WithStyle(QFont Font, TFontStyles Style)
{
    Font.setBold((Style & fsBold) != 0);
    Font.setItalic((Style & fsItalic) != 0);
    Font.setUnderline((Style & fsUnderline) != 0);
    Font.setStrikeOut((Style & fsStrikeOut) != 0);
    Font.setResolveMask(QFont::AllPropertiesResolved);
    return Font;
}

QFont OwnFont(const QString& Face, int HeightPixels, TFontStyles Style)
{
    QFont font(Face);
    font.setPixelSize(HeightPixels);
    return WithStyle(font, Style);
}

// ---- 8-bit text ------------------------------------------------------------------

namespace {

// Bytes 0x80 to 0x9F of Windows-1252; its five unassigned bytes show as U+FFFD.
constexpr char32_t Cp1252High[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178,
};

char32_t Cp1252Char(unsigned char Byte)
{
    // Outside 0x80 to 0x9F a Windows-1252 byte equals its Unicode code point.
    return Byte >= 0x80 && Byte < 0xA0 ? Cp1252High[Byte - 0x80] : Byte;
}

bool IsContinuation(unsigned char Byte) { return (Byte & 0xC0) == 0x80; }

// Length of the well-formed UTF-8 sequence that starts at At (Unicode's table
// of well-formed byte sequences), 0 when none starts there.
std::size_t Utf8SequenceAt(std::string_view Text, std::size_t At, char32_t& Code)
{
    const auto lead = static_cast<unsigned char>(Text[At]);
    std::size_t length = 0;
    // Bounds of the second byte, narrowed below for four leads: 0xE0 and 0xF0 start higher to
    // exclude overlong forms, 0xED ends at 0x9F to exclude surrogates, and 0xF4 ends at 0x8F to
    // stay within U+10FFFF.
    unsigned char low = 0x80, high = 0xBF;
    if (lead < 0x80) {
        Code = lead;
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // Must precede the reads past the lead, since the text may end inside a sequence.
    if (Text.size() - At < length)
        return 0;
    const auto second = static_cast<unsigned char>(Text[At + 1]);
    if (second < low || second > high)
        return 0;
    // Keeps the lead's payload bits. For 0xC3 0xA9 the mask is 0x1F, which leaves 3, and the loop
    // gives (3 << 6) | 0x29 = 0xE9.
    char32_t code = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(Text[At + i]);
        if (!IsContinuation(next))
            return 0;
        code = (code << 6) | (next & 0x3F);
    }
    Code = code;
    return length;
}

} // namespace

QString DisplayText(std::string_view Text)
{
    std::u32string shown;
    shown.reserve(Text.size());
    for (std::size_t at = 0; at < Text.size();) {
        char32_t code = 0;
        const std::size_t length = Utf8SequenceAt(Text, at, code);
        if (length == 0) {
            // Only this byte is consumed, so a broken sequence cannot swallow what follows: 0xE9
            // 0x41 shows as U+00E9 and then "A".
            shown += Cp1252Char(static_cast<unsigned char>(Text[at]));
            ++at;
        } else {
            shown += code;
            at += length;
        }
    }
    return QString::fromUcs4(shown.data(), static_cast<qsizetype>(shown.size()));
}

String FileNameBytes(const QString& Path)
{
    const QByteArray bytes = QFile::encodeName(Path);
    return String(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

String ToUtf8(const QString& Text)
{
    const QByteArray bytes = Text.toUtf8();
    return String(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// ---- events ------------------------------------------------------------------------

TShiftState ShiftStateOf(Qt::KeyboardModifiers Modifiers, Qt::MouseButtons Buttons)
{
    TShiftState shift = 0;
    if (Modifiers & Qt::ShiftModifier)
        shift |= ssShift;
    if (Modifiers & Qt::AltModifier)
        shift |= ssAlt;
    if (Modifiers & Qt::ControlModifier)
        shift |= ssCtrl;
    if (Buttons & Qt::LeftButton)
        shift |= ssLeft;
    if (Buttons & Qt::RightButton)
        shift |= ssRight;
    if (Buttons & Qt::MiddleButton)
        shift |= ssMiddle;
    return shift;
}
