/*
 * Cuts a strip into square images at construction; a 70 pixel strip with Size 16 gives 4, and the
 * remaining 6 pixels are dropped.
 */
#include "ImgList.h"

TTBImageList::TTBImageList(QObject* Owner, const QString& Strip, int Size) : QObject(Owner), FSize(Size)
{
    const QPixmap strip(Strip);
    for (int left = 0; Size > 0 && left + Size <= strip.width(); left += Size)
        FImages.push_back(strip.copy(left, 0, Size, Size));
}

QPixmap TTBImageList::Image(int Index) const
{
    if (Index < 0 || Index >= Count())
        return {};
    return FImages[static_cast<std::size_t>(Index)];
}
