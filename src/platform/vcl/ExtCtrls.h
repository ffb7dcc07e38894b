// Panel and image.
#pragma once

#include <QLabel>
#include <QWidget>

#include "ClickTracker.h"
#include "Controls.h"

// A rectangle with a sunken single border and raised or lowered bevels; its
// layout lies inside them.
class TPanel : public TClickable<TPanel, QWidget>, public TObject {
    Q_OBJECT
    Q_PROPERTY(TBevelCut BevelInner READ BevelInner WRITE SetBevelInner)
    Q_PROPERTY(TBevelCut BevelOuter READ BevelOuter WRITE SetBevelOuter)
    Q_PROPERTY(int BevelWidth READ BevelWidth WRITE SetBevelWidth)
    Q_PROPERTY(TBorderStyle BorderStyle READ BorderStyle WRITE SetBorderStyle)
    Q_PROPERTY(QColor Color READ Color WRITE SetColor)

public:
    enum TBevelCut { bvNone, bvLowered, bvRaised };
    Q_ENUM(TBevelCut)
    enum TBorderStyle { bsNone, bsSingle };
    Q_ENUM(TBorderStyle)

    explicit TPanel(QWidget* Parent = nullptr);

    TBevelCut BevelInner() const noexcept { return FBevelInner; }
    void SetBevelInner(TBevelCut Bevel);
    TBevelCut BevelOuter() const noexcept { return FBevelOuter; }
    void SetBevelOuter(TBevelCut Bevel);
    int BevelWidth() const noexcept { return FBevelWidth; }
    void SetBevelWidth(int Width);
    TBorderStyle BorderStyle() const noexcept { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle BorderStyle);
    QColor Color() const;
    void SetColor(const QColor& Color);

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    void UpdateFrame();

    TBevelCut FBevelInner = bvNone;
    TBevelCut FBevelOuter = bvRaised;
    int FBevelWidth = 1;
    TBorderStyle FBorderStyle = bsNone;
};

// A picture, drawn at its own size from the top-left corner or, with
// Stretch, scaled to the control (Proportional keeps its proportions,
// Center centres it).
class TImage : public TClickable<TImage, QLabel>, public TObject {
    Q_OBJECT
    Q_PROPERTY(bool Stretch READ Stretch WRITE SetStretch)
    Q_PROPERTY(bool Proportional READ Proportional WRITE SetProportional)
    Q_PROPERTY(bool Center READ Center WRITE SetCenter)

public:
    explicit TImage(QWidget* Parent = nullptr);

    bool Stretch() const noexcept { return FStretch; }
    void SetStretch(bool Stretch);
    bool Proportional() const noexcept { return FProportional; }
    void SetProportional(bool Proportional);
    bool Center() const noexcept { return FCenter; }
    void SetCenter(bool Center);

    // Where the picture is drawn within the control.
    QRect PictureRect() const;

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    bool FStretch = false;
    bool FProportional = false;
    bool FCenter = false;
};
