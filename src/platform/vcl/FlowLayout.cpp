/*
 * Arranges items in wrapping rows, with one routine, LayOut, both measuring and placing them, so
 * that heightForWidth and setGeometry break rows at the same points. The layout owns the items in
 * FItems until takeAt hands one out. Empty items, such as those of hidden widgets, take no room in
 * a row.
 */
#include "FlowLayout.h"

#include <QWidget>

TFlowLayout::TFlowLayout(QWidget* Parent) : QLayout(Parent) {}

TFlowLayout::~TFlowLayout()
{
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void TFlowLayout::addItem(QLayoutItem* Item) { FItems.append(Item); }

QLayoutItem* TFlowLayout::itemAt(int Index) const
{
    return Index >= 0 && Index < FItems.size() ? FItems.at(Index) : nullptr;
}

QLayoutItem* TFlowLayout::takeAt(int Index)
{
    return Index >= 0 && Index < FItems.size() ? FItems.takeAt(Index) : nullptr;
}

// Qt reports a negative spacing when none is set and no parent or style supplies one; it counts as
// 0.
int TFlowLayout::Spacing() const { return std::max(spacing(), 0); }

int TFlowLayout::heightForWidth(int Width) const { return LayOut(QRect(0, 0, Width, 0), false); }

QSize TFlowLayout::minimumSize() const
{
    QSize widest;
    for (const QLayoutItem* item : FItems)
        widest = widest.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return widest + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize TFlowLayout::sizeHint() const
{
    int width = 0;
    int height = 0;
    for (const QLayoutItem* item : FItems) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        width += (width > 0 ? Spacing() : 0) + hint.width();
        height = std::max(height, hint.height());
    }
    const QMargins margins = contentsMargins();
    return {width + margins.left() + margins.right(), height + margins.top() + margins.bottom()};
}

void TFlowLayout::setGeometry(const QRect& Area)
{
    QLayout::setGeometry(Area);
    LayOut(Area, true);
}

int TFlowLayout::LayOut(const QRect& Area, bool Place) const
{
    const QRect inner = Area.marginsRemoved(contentsMargins());
    // One past the last usable pixel, unlike QRect::right(), so an item that ends exactly here
    // still fits.
    const int right = inner.x() + inner.width();
    QList<QLayoutItem*> row;
    int x = inner.x();
    int y = inner.y();
    int rowHeight = 0;

    // Items of one row share its height and are centred in it vertically.
    const auto placeRow = [&] {
        if (Place) {
            for (QLayoutItem* item : row) {
                const QSize hint = item->sizeHint();
                // Reads back the x given when the item joined the row, so only y changes; it must
                // run before y and rowHeight move on to the next row.
                item->setGeometry(QRect(QPoint(item->geometry().x(), y + (rowHeight - hint.height()) / 2), hint));
            }
        }
        row.clear();
    };

    for (QLayoutItem* item : FItems) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        // An item wider than the area still gets a row to itself. With 100 pixels, spacing 5 and
        // widths 40, 40 and 30, the third would start at 90 and end at 120, so it wraps.
        if (!row.isEmpty() && x + hint.width() > right) {
            placeRow();
            x = inner.x();
            y += rowHeight + Spacing();
            rowHeight = 0;
        }
        if (Place)
            item->setGeometry(QRect(QPoint(x, y), hint));
        row.append(item);
        x += hint.width() + Spacing();
        rowHeight = std::max(rowHeight, hint.height());
    }
    placeRow();
    // The top margin is already in y, which started at inner.y(); only the bottom one is added.
    return y + rowHeight - Area.y() + contentsMargins().bottom();
}
