// Label and button; the multi-line text control is in Memo.h.
#pragma once

#include <QPushButton>
#include <QWidget>

#include "ClickTracker.h"
#include "Controls.h"
#include "Memo.h"

// A caption drawn under the label's rules: alignment, vertical layout,
// auto-size and accelerator marks ("&x" underlines x, "&&" shows "&").
class TLabel : public TClickable<TLabel, QWidget>, public TComponent {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ CaptionText WRITE SetCaptionText)
    Q_PROPERTY(TTextLayout Layout READ Layout WRITE SetLayout)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)

public:
    enum TTextLayout { tlTop, tlCenter, tlBottom };
    Q_ENUM(TTextLayout)

    explicit TLabel(TComponent* AOwner);
    // Placed by a form layout on Parent: owned by the form that Parent belongs to.
    explicit TLabel(QWidget* Parent);

    const String& Caption() const noexcept { return FCaption; }
    void SetCaption(const String& Caption);
    TTextLayout Layout() const noexcept { return FLayout; }
    void SetLayout(TTextLayout Layout);
    bool AutoSize() const noexcept { return FAutoSize; }
    void SetAutoSize(bool AutoSize);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void changeEvent(QEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;

private:
    QString CaptionText() const { return DisplayText(FCaption); }
    void SetCaptionText(const QString& Caption) { SetCaption(ToUtf8(Caption)); }
    void AdjustBounds();

    String FCaption;
    TTextLayout FLayout = tlTop;
    bool FAutoSize = true;
};

// A push button; Enter is left to its form, which clicks the default button.
class TButton : public QPushButton, public TObject {
    Q_OBJECT
public:
    explicit TButton(QWidget* Parent = nullptr);

    TNotifyEvent OnClick;

protected:
    void keyPressEvent(QKeyEvent* Event) override;
};
