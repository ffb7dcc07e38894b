/*
 * TLabel draws its caption through the widget style and fits its own size to it: a new caption,
 * auto-size setting or font goes through AdjustBounds, which measures with sizeHint. TButton
 * passes Qt's clicked signal to OnClick and keeps Enter from being handled as a press of the
 * button.
 */
#include "StdCtrls.h"

#include <QKeyEvent>
#include <QLayout>
#include <QPainter>
#include <QStyle>

#include "Forms.h"

// ---- TLabel --------------------------------------------------------------------------

TLabel::TLabel(TComponent* AOwner) : TClickable(nullptr), TComponent(AOwner)
{
    setFocusPolicy(Qt::NoFocus);
    AdjustBounds();
}

// The delegated constructor builds the label without a parent widget, so Parent is set afterwards.
TLabel::TLabel(QWidget* Parent) : TLabel(static_cast<TComponent*>(FormOf(Parent))) { setParent(Parent); }

void TLabel::SetCaption(const String& Caption)
{
    FCaption = Caption;
    AdjustBounds();
    update();
}

void TLabel::SetLayout(TTextLayout Layout)
{
    FLayout = Layout;
    update();
}

void TLabel::SetAutoSize(bool AutoSize)
{
    FAutoSize = AutoSize;
    AdjustBounds();
}

QSize TLabel::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    // The font's height is the minimum, so an empty caption still takes up one line.
    return metrics.size(Qt::TextShowMnemonic, DisplayText(FCaption)).expandedTo({0, metrics.height()});
}

void TLabel::AdjustBounds()
{
    updateGeometry();
    if (!FAutoSize)
        return;
    // A label placed directly in its parent's layout gets its size from that layout, which
    // updateGeometry has just told of the change. Outside one, the label must resize itself.
    const QLayout* layout = parentWidget() ? parentWidget()->layout() : nullptr;
    if (!layout || layout->indexOf(this) < 0)
        resize(sizeHint());
}

void TLabel::changeEvent(QEvent* Event)
{
    if (Event->type() == QEvent::FontChange)
        AdjustBounds();
    QWidget::changeEvent(Event);
}

void TLabel::paintEvent(QPaintEvent*)
{
    static constexpr Qt::Alignment Vertical[] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};
    QPainter painter(this);
    // FLayout is the index into Vertical, so the array must keep the order of TTextLayout.
    const int flags = Qt::TextShowMnemonic | static_cast<int>(Qt::AlignLeft | Vertical[FLayout]);
    style()->drawItemText(&painter, rect(), flags, palette(), isEnabled(), DisplayText(FCaption), foregroundRole());
}

// ---- TButton ---------------------------------------------------------------------------

TButton::TButton(QWidget* Parent) : QPushButton(Parent)
{
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, [this] { DispatchEvent(OnClick, this); });
}

void TButton::keyPressEvent(QKeyEvent* Event)
{
    if (Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) {
        // An ignored key event travels on to the parent widget, which is how Enter reaches the
        // form.
        Event->ignore();
        return;
    }
    QPushButton::keyPressEvent(Event);
}
