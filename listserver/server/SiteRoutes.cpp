// SPDX-License-Identifier: GPL-3.0-or-later
#include "listserver/server/SiteRoutes.h"

#include "listserver/server/Catalogue.h"
#include "listserver/server/LocaleCountry.h"
#include "listserver/server/Pages.h"
#include "listserver/server/SiteLinks.h"
#include "listserver/server/StationText.h"

#include <QFile>
#include <QUrl>

namespace {

const QString kList = QStringLiteral("/streams/streamlist11.htm");

int pageNumber(const QUrlQuery& query)
{
    bool ok = false;
    const int n = query.queryItemValue(QStringLiteral("page")).toInt(&ok);
    return ok && n >= 1 && n <= 100000 ? n : 1;
}

// One page of a list read with one row more than shown, so that it knows of a next page.
Pages::Section paged(const QString& title, QList<Station> rows, int page, const QString& base)
{
    Pages::Section s;
    s.title = title;
    const QString join = base.contains(u'?') ? QStringLiteral("&") : QStringLiteral("?");
    if (rows.size() > SiteRoutes::kPageSize) {
        rows.resize(SiteRoutes::kPageSize);
        s.more = base + join + QStringLiteral("page=%1").arg(page + 1);
    }
    if (page > 1) s.back = page == 2 ? base : base + join + QStringLiteral("page=%1").arg(page - 1);
    s.stations = rows;
    return s;
}

QString pathPart(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

} // namespace

// The site's files are linked in from a static library: they are registered by hand.
static void registerSiteFiles() { Q_INIT_RESOURCE(site); }

SiteRoutes::SiteRoutes(Catalogue& catalogue) : SiteRoutes(catalogue, SiteLinks::live()) {}

SiteRoutes::SiteRoutes(Catalogue& catalogue, const SiteLinks& links)
    : m_catalogue(catalogue), m_homeCountry(LocaleCountry::of(QLocale::system())), m_links(links)
{
    registerSiteFiles();
}

SiteRoutes::Reply SiteRoutes::html(QByteArray body, int status)
{
    Reply r;
    r.status = status;
    r.type = "text/html; charset=utf-8";
    r.body = std::move(body);
    r.headers.append(qMakePair(QByteArray("Cache-Control"), QByteArray("no-cache, no-store")));
    return r;
}

SiteRoutes::Reply SiteRoutes::file(const QString& resource, const QByteArray& type)
{
    QFile f(resource);
    if (!f.open(QIODevice::ReadOnly)) return html(Pages::notFound(QStringLiteral("No such page.")), 404);
    Reply r = html(f.readAll());
    r.type = type;
    return r;
}

SiteRoutes::Reply SiteRoutes::answer(const QString& path, const QUrlQuery& query)
{
    if (path == kList) return startPage(pageNumber(query));
    if (path == QLatin1String("/") || path == QLatin1String("/index.html")) return file(QStringLiteral(":/site/index.html"), "text/html; charset=utf-8");
    if (path == QLatin1String("/faq.htm")) return file(QStringLiteral(":/site/faq.htm"), "text/html; charset=utf-8");
    if (path == QLatin1String("/velmoria.upd")) return file(QStringLiteral(":/site/velmoria.upd"), "text/plain");
    if (path == QLatin1String("/streams/connect.gif")) return file(QStringLiteral(":/site/connect.gif"), "image/gif");
    if (path == QLatin1String("/streams/test.jpg")) return file(QStringLiteral(":/site/test.jpg"), "image/jpeg");
    if (path == QLatin1String("/search")) {
        // A form sends blanks as "+" and a "+" as "%2B".
        QString words = query.queryItemValue(QStringLiteral("q"), QUrl::FullyEncoded);
        words.replace(u'+', u' ');
        return searchPage(QUrl::fromPercentEncoding(words.toLatin1()), pageNumber(query));
    }
    if (path.startsWith(QLatin1String("/country/"))) return countryPage(path.mid(9), pageNumber(query));
    if (path.startsWith(QLatin1String("/tag/"))) return tagPage(path.mid(5), pageNumber(query));
    if (path.startsWith(QLatin1String("/letter/"))) return letterPage(path.mid(8), pageNumber(query));
    if (path.startsWith(QLatin1String("/streams/")) && path.size() > 9) return stream(path.mid(9));
    if (path == QLatin1String("/recent")) return recentPage(pageNumber(query));
    if (path.startsWith(QLatin1String("/favourite/"))) return favourite(path.mid(11), true);
    if (path.startsWith(QLatin1String("/unfavourite/"))) return favourite(path.mid(13), false);
    return html(Pages::notFound(QStringLiteral("No such page.")), 404);
}

SiteRoutes::Reply SiteRoutes::startPage(int page)
{
    QList<Pages::Section> sections;
    if (page == 1) {
        sections << Pages::Section{QStringLiteral("Favourites"), m_catalogue.favourites(), {}, {}};
    }
    sections << paged(QStringLiteral("My stations"), m_catalogue.imported((page - 1) * kPageSize, kPageSize + 1), page, kList);
    // What is one listener's own (the locale's country, what was played last) has no place
    // in a static site that many users share.
    if (page == 1 && !m_homeCountry.isEmpty() && !m_links.isStatic())
        sections << Pages::Section{QStringLiteral("Most played in ") + m_homeCountry, m_catalogue.mostPlayedIn(m_homeCountry, 10), {}, {}};
    if (page == 1) {
        sections << Pages::Section{QStringLiteral("Velmoria"), m_catalogue.builtIn(), {}, {}};
        sections << Pages::Section{QStringLiteral("Most played"), m_catalogue.mostPlayed(10), {}, {}};
        if (!m_links.isStatic())
            sections << Pages::Section{QStringLiteral("Recently played"), m_catalogue.recentlyPlayed(0, 5), QStringLiteral("/recent"), {},
                                       QStringLiteral("All recently played")};
    }
    QList<Pages::Index> indexes;
    if (page == 1) {
        indexes << Pages::Index{QStringLiteral("Countries"), QStringLiteral("/country/"), m_catalogue.countries()};
        indexes << Pages::Index{QStringLiteral("Tags"), QStringLiteral("/tag/"), m_catalogue.tags(40)};
    }
    return html(Pages::page(QStringLiteral("Velmoria channel list"), sections, indexes, {}, {}, m_links));
}

SiteRoutes::Reply SiteRoutes::countryPage(const QString& country, int page)
{
    const QString name = StationText::oneLine(country, 40);
    const auto rows = m_catalogue.inCountry(name, (page - 1) * kPageSize, kPageSize + 1);
    if (rows.isEmpty() && page == 1) return html(Pages::notFound(QStringLiteral("No station of this country.")), 404);
    return html(Pages::page(name, {paged(name, rows, page, QStringLiteral("/country/") + pathPart(name))}, {}, {}, {}, m_links));
}

SiteRoutes::Reply SiteRoutes::tagPage(const QString& tag, int page)
{
    const QString name = StationText::oneLine(tag, 40).toLower();
    const auto rows = m_catalogue.withTag(name, (page - 1) * kPageSize, kPageSize + 1);
    if (rows.isEmpty() && page == 1) return html(Pages::notFound(QStringLiteral("No station with this tag.")), 404);
    return html(Pages::page(name, {paged(name, rows, page, QStringLiteral("/tag/") + pathPart(name))}, {}, {}, {}, m_links));
}

SiteRoutes::Reply SiteRoutes::searchPage(const QString& words, int page)
{
    const QString text = StationText::oneLine(words, 200);
    const auto rows = m_catalogue.search(text, (page - 1) * kPageSize, kPageSize + 1);
    const QString base = QStringLiteral("/search?q=") + pathPart(text);
    return html(Pages::page(QStringLiteral("Search"), {paged(QStringLiteral("Found"), rows, page, base)}, {}, text,
                            text.isEmpty() ? QStringLiteral("Type a name, a country or a tag.") : QStringLiteral("Nothing found."), m_links));
}

SiteRoutes::Reply SiteRoutes::letterPage(const QString& initial, int page)
{
    const auto rows = m_catalogue.byInitial(initial, (page - 1) * kPageSize, kPageSize + 1);
    if (rows.isEmpty() && page == 1) return html(Pages::notFound(QStringLiteral("No station under this letter.")), 404);
    const QString title = QStringLiteral("Stations: ") + initial;
    return html(Pages::page(title, {paged(title, rows, page, QStringLiteral("/letter/") + pathPart(initial))}, {}, {}, {}, m_links));
}

SiteRoutes::Reply SiteRoutes::stream(const QString& name)
{
    const auto station = m_catalogue.bySlug(name);
    if (!station) return html(Pages::notFound(QStringLiteral("No such station.")), 404);
    m_catalogue.countPlay(name);
    // Checked when it was taken in; checked again, a Location header must not carry CR or LF.
    if (!StationText::refusal(station->streamUrl).isEmpty()) return html(Pages::notFound(QStringLiteral("No such station.")), 404);
    if (m_played) m_played(*station);
    Reply r;
    r.status = 302;
    r.type = "text/plain";
    r.headers.append(qMakePair(QByteArray("Location"), QByteArray(station->streamUrl.toLatin1())));
    r.headers.append(qMakePair(QByteArray("Cache-Control"), QByteArray("no-cache, no-store")));
    return r;
}

SiteRoutes::Reply SiteRoutes::favourite(const QString& name, bool on)
{
    if (!m_catalogue.setFavourite(name, on)) return html(Pages::notFound(QStringLiteral("No such station.")), 404);
    // Back to the list, which shows the favourites first.
    Reply r;
    r.status = 303;
    r.type = "text/plain";
    r.headers.append(qMakePair(QByteArray("Location"), kList.toLatin1()));
    r.headers.append(qMakePair(QByteArray("Cache-Control"), QByteArray("no-cache, no-store")));
    return r;
}

SiteRoutes::Reply SiteRoutes::recentPage(int page)
{
    const auto rows = m_catalogue.recentlyPlayed((page - 1) * kPageSize, kPageSize + 1);
    return html(Pages::page(QStringLiteral("Recently played"), {paged(QStringLiteral("Recently played"), rows, page, QStringLiteral("/recent"))},
                            {}, {}, QStringLiteral("Nothing played yet.")));
}
