// Label, button and multi-line text control.
#pragma once

#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>
#include <vector>

#include "ClickTracker.h"
#include "Controls.h"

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

class TMemo;

// The lines of a memo, held as the 8-bit strings that were added.
class TMemoLines {
public:
    explicit TMemoLines(TMemo& Memo) : FMemo(Memo) {}

    // Appends Line as the memo's new last line and scrolls to it.
    void Add(const String& Line);
    void Clear();
    int Count() const noexcept { return static_cast<int>(FLines.size()); }
    const String& Strings(int Index) const { return FLines.at(static_cast<std::size_t>(Index)); }

private:
    TMemo& FMemo;
    std::vector<String> FLines;
};

// A read-only multi-line text with a vertical scroll bar and word wrap.
class TMemo : public QPlainTextEdit, public TObject {
    Q_OBJECT
public:
    explicit TMemo(QWidget* Parent = nullptr);

    TMemoLines& Lines() noexcept { return FLines; }
    void Clear() { FLines.Clear(); }

protected:
    void changeEvent(QEvent* Event) override;

private:
    friend class TMemoLines;
    void SetTabStops();
    void ShowLastLine();

    TMemoLines FLines{*this};
};
