// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>

// A station's title is outside text: bounded, without control characters.
namespace TitleText {
constexpr int kMaxLength = 1024;
QString clean(const QString& raw);
// The title says nothing but the station's own name.
bool repeatsStation(const QString& title, const QString& channel);
}
