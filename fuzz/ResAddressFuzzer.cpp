// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds any text as a res: address: an address it accepts names a page inside the
// library, with no way out of it.
#include "platform/linux/browser/ResAddress.h"

#include <QByteArray>
#include <QStringList>
#include <QUrl>

#include <cstdint>
#include <cstdlib>

namespace {

void check(const QUrl& url)
{
    const auto a = ResAddress::parse(url);
    if (!a) return;
    // Which library may be served is the handler's decision; the address only names one.
    if (!a->libraryFile.startsWith(u'/') || !a->libraryFile.endsWith(QLatin1String(".rcc"))) std::abort();
    if (a->page.isEmpty() || a->page.startsWith(u'/') || a->page.contains(u'\\') || a->page.contains(QChar(0))) std::abort();
    for (const QString& s : a->page.split(u'/'))
        if (s.isEmpty() || s == QLatin1String(".") || s == QLatin1String("..")) std::abort();
    for (const QString& s : a->libraryFile.mid(1).split(u'/'))
        if (s.isEmpty() || s == QLatin1String(".") || s == QLatin1String("..")) std::abort();
    if (ResAddress::mimeType(a->page).isEmpty()) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    check(QUrl(QString::fromUtf8(bytes)));
    check(QUrl::fromEncoded(bytes));
    check(QUrl(QStringLiteral("res://") + QString::fromUtf8(bytes)));
    return 0;
}
