// What every control of the window layer shares: events, cursors, fonts, 8-bit text.
#pragma once

#include <QColor>
#include <QCursor>
#include <QFont>
#include <QString>
#include <cstdint>
#include <functional>
#include <string_view>

#include "Classes.h"

using TNotifyEvent = std::function<void(TObject* Sender)>;

enum TMouseButton { mbLeft, mbRight, mbMiddle };

// Keys and buttons held during a mouse event; ssDouble marks the second press of a double click.
enum TShiftStateFlag : unsigned {
    ssShift = 1u << 0,
    ssAlt = 1u << 1,
    ssCtrl = 1u << 2,
    ssLeft = 1u << 3,
    ssRight = 1u << 4,
    ssMiddle = 1u << 5,
    ssDouble = 1u << 6,
};
using TShiftState = unsigned;

using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;

using TCursor = int;
inline constexpr TCursor crDefault = 0;
inline constexpr TCursor crHourGlass = -11;
inline constexpr TCursor crHandPoint = -21;

QCursor CursorOf(TCursor Cursor);

// Colours in the platform's blue-green-red layout.
using TColor = std::uint32_t;
inline constexpr TColor clBlue = 0xFF0000;
QColor ColorOf(TColor Color);

enum TFontStyle : unsigned { fsBold = 1u << 0, fsItalic = 1u << 1, fsUnderline = 1u << 2, fsStrikeOut = 1u << 3 };
using TFontStyles = unsigned;

// A face with a character height in pixels, all of whose attributes are the
// widget's own, so that a later change of the parent's font leaves it alone.
QFont OwnFont(const QString& Face, int HeightPixels, TFontStyles Style = 0);
// The same font with its style set replaced.
QFont WithStyle(QFont Font, TFontStyles Style);

// Shows 8-bit text: bytes that form valid UTF-8 as UTF-8, any other byte on
// its own as Windows-1252, so that every byte stays visible.
QString DisplayText(std::string_view Text);
// A file name in the file system's bytes.
String FileNameBytes(const QString& Path);
// A text in UTF-8 bytes, as a form layout's texts are written.
String ToUtf8(const QString& Text);

TShiftState ShiftStateOf(Qt::KeyboardModifiers Modifiers, Qt::MouseButtons Buttons);
