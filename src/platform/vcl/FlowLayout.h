// Lays its items out left to right and wraps them onto further rows when the
// width runs out; its height follows the number of rows. It follows Qt's own
// flow-layout example (examples/widgets/layouts/flowlayout).
#pragma once

#include <QLayout>
#include <QList>

class TFlowLayout : public QLayout {
public:
    explicit TFlowLayout(QWidget* Parent = nullptr);
    ~TFlowLayout() override;

    void addItem(QLayoutItem* Item) override;
    int count() const override { return static_cast<int>(FItems.size()); }
    QLayoutItem* itemAt(int Index) const override;
    QLayoutItem* takeAt(int Index) override;

    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int Width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& Area) override;

private:
    // Places the items in rows within Area, or only measures when Place is
    // false; returns the height that the rows take, margins included.
    int LayOut(const QRect& Area, bool Place) const;
    int Spacing() const;

    QList<QLayoutItem*> FItems;
};
