// Image lists: square images of one size, numbered from 0, with an optional
// second list of highlighted counterparts.
#pragma once

#include <QObject>
#include <QPixmap>
#include <vector>

class TTBImageList : public QObject {
    Q_OBJECT
public:
    // The images lie side by side in Strip, each Size pixels square.
    TTBImageList(QObject* Owner, const QString& Strip, int Size);

    int Count() const noexcept { return static_cast<int>(FImages.size()); }
    int Size() const noexcept { return FSize; }
    // The image at Index, or a null pixmap where there is none.
    QPixmap Image(int Index) const;

    TTBImageList* HotImages() const noexcept { return FHotImages; }
    void SetHotImages(TTBImageList* HotImages) { FHotImages = HotImages; }

private:
    int FSize;
    std::vector<QPixmap> FImages;
    TTBImageList* FHotImages = nullptr;
};
