// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds any text as a channel link's text ("Country - Channel") to the information
// strip: country and channel are pieces of the text, and a known country shows its flag.
#include "player/browser/Indicators.h"

#include <QApplication>
#include <QByteArray>
#include <QLabel>
#include <QPixmap>

#include <array>
#include <cstdint>
#include <cstdlib>

namespace {

struct Strip {
    QLabel* flag = nullptr;
    std::array<QLabel*, Indicators::kFlagCount> flags{};
    Strip()
    {
        flag = new QLabel;
        for (int i = 0; i < Indicators::kFlagCount; ++i) {
            QPixmap p(2, 2);
            p.fill(QColor(i, 0, 0));
            flags[i] = new QLabel;
            flags[i]->setPixmap(p);
        }
    }
};

Strip* strip = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(*argc, *argv);
    strip = new Strip;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    Indicators indicators(strip->flag, strip->flags);
    const QString country = indicators.GetCountry(text);
    const QString channel = Indicators::GetChannel(text);
    if (!text.startsWith(country) || !text.endsWith(channel)) std::abort();
    if (country.size() + channel.size() > text.size()) std::abort();
    bool known = false;
    for (const char* c : Indicators::kCountries) known = known || country == QLatin1String(c);
    if (known == strip->flag->pixmap().isNull()) std::abort();
    return 0;
}
