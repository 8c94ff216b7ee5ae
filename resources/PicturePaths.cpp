// SPDX-License-Identifier: GPL-3.0-or-later
#include "resources/PicturePaths.h"

#include <algorithm>
#include <iterator>

namespace velmoria::pictures {

QString flagPath(int index)
{
    if (index < 0 || index > 13 || index == 10)
        return {};
    return QStringLiteral(":/pictures/flags/%1.png").arg(index);
}

QString playerBadgePath(int generation)
{
    if (generation < 9 || generation > 12)
        return {};
    return QStringLiteral(":/pictures/wmp%1.png").arg(generation);
}

QString iconPath(int size)
{
    if (std::find(std::begin(kIconSizes), std::end(kIconSizes), size) == std::end(kIconSizes))
        return {};
    return QStringLiteral(":/icons/AAA-%1.png").arg(size);
}

}  // namespace velmoria::pictures
