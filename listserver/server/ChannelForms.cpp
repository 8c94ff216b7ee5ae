// SPDX-License-Identifier: GPL-3.0-or-later
#include "listserver/server/ChannelForms.h"

#include "listserver/server/Catalogue.h"
#include "listserver/server/HealthChecker.h"
#include "listserver/server/Pages.h"
#include "listserver/server/StationText.h"

#include <QUrl>

namespace {

constexpr int kMaxName = 200;
constexpr int kMaxCountry = 60;
constexpr int kMaxTags = 400;
constexpr int kMaxStationField = 300;

QString esc(const QString& text) { return text.toHtmlEscaped(); }

// A form's field: blanks come as "+", a "+" as "%2B".
QString field(const QUrlQuery& fields, const QString& key)
{
    QString raw = fields.queryItemValue(key, QUrl::FullyEncoded);
    raw.replace(u'+', u' ');
    return QUrl::fromPercentEncoding(raw.toLatin1());
}

// Blanks around the text go; control characters stay, to be refused.
QString trimBlanks(QString text)
{
    while (text.startsWith(u' ')) text.remove(0, 1);
    while (text.endsWith(u' ')) text.chop(1);
    return text;
}

struct Suggestion {
    QString address, name, country, tags;
};

QString suggestForm(const Suggestion& s)
{
    return QStringLiteral("<h2>Suggest New Channel</h2>\n<form action=\"") + ChannelForms::kPath
        + QStringLiteral("\" method=\"post\"><input type=\"hidden\" name=\"action\" value=\"suggest\">\n"
                         "<p><label>Stream or playlist address (http or https)<br><input type=\"text\" name=\"address\" maxlength=\"2048\" value=\"")
        + esc(s.address)
        + QStringLiteral("\"></label></p>\n<p><label>Name<br><input type=\"text\" name=\"name\" maxlength=\"200\" value=\"") + esc(s.name)
        + QStringLiteral("\"></label></p>\n<p><label>Country<br><input type=\"text\" name=\"country\" maxlength=\"60\" value=\"") + esc(s.country)
        + QStringLiteral("\"></label></p>\n<p><label>Tags, comma-separated<br><input type=\"text\" name=\"tags\" maxlength=\"400\" value=\"") + esc(s.tags)
        + QStringLiteral("\"></label></p>\n<p><input type=\"submit\" value=\"Suggest\"></p></form>\n");
}

QString reportForm(const QString& station)
{
    return QStringLiteral("<h2>Report Broken Channel</h2>\n<form action=\"") + ChannelForms::kPath
        + QStringLiteral("\" method=\"post\"><input type=\"hidden\" name=\"action\" value=\"report\">\n"
                         "<p><label>Channel as the list shows it (\"Country - Name\"), its name or its stream name<br>"
                         "<input type=\"text\" name=\"station\" maxlength=\"300\" value=\"")
        + esc(station) + QStringLiteral("\"></label></p>\n<p><input type=\"submit\" value=\"Report\"></p></form>\n");
}

QString note(const QString& text) { return QStringLiteral("<p class=\"note\">") + esc(text) + QStringLiteral("</p>\n"); }

QString backLink()
{
    return QStringLiteral("<p class=\"pages\"><a href=\"/streams/streamlist11.htm\">Back to the channel list</a></p>\n");
}

SiteRoutes::Reply page(const QString& title, const QString& body, int status)
{
    SiteRoutes::Reply r;
    r.status = status;
    r.type = "text/html; charset=utf-8";
    r.body = Pages::document(title, body);
    r.headers.append(qMakePair(QByteArray("Cache-Control"), QByteArray("no-cache, no-store")));
    return r;
}

QString linkText(const Station& s) { return s.country + QStringLiteral(" - ") + s.name; }

} // namespace

SiteRoutes::Reply ChannelForms::answer(bool post, const QUrlQuery& fields)
{
    if (post) {
        const QString action = field(fields, QStringLiteral("action"));
        if (action == QLatin1String("suggest")) return suggest(fields);
        if (action == QLatin1String("report")) return report(fields);
    }
    return page(QStringLiteral("Velmoria discussion"),
                note(QStringLiteral("Suggest a channel for the list, or tell us of one that no longer plays."))
                    + suggestForm({}) + reportForm({}) + backLink(),
                200);
}

SiteRoutes::Reply ChannelForms::suggest(const QUrlQuery& fields)
{
    const Suggestion s{trimBlanks(field(fields, QStringLiteral("address"))), field(fields, QStringLiteral("name")),
                       field(fields, QStringLiteral("country")), field(fields, QStringLiteral("tags"))};
    QString why = StationText::refusal(s.address);
    if (why.isEmpty() && s.name.size() > kMaxName) why = QStringLiteral("name longer than %1 characters").arg(kMaxName);
    if (why.isEmpty() && s.country.size() > kMaxCountry) why = QStringLiteral("country longer than %1 characters").arg(kMaxCountry);
    if (why.isEmpty() && s.tags.size() > kMaxTags) why = QStringLiteral("tags longer than %1 characters").arg(kMaxTags);
    if (!why.isEmpty()) {
        return page(QStringLiteral("Suggestion not taken"),
                    note(QStringLiteral("The channel was not added: %1. You sent the address \u201c%2\u201d.").arg(why, s.address))
                        + suggestForm(s) + backLink(),
                    400);
    }
    const QString address = StationText::normalAddress(s.address);
    if (const auto known = m_catalogue.byAddress(address)) {
        return page(QStringLiteral("Already listed"),
                    note(QStringLiteral("This address is in the list already, as \u201c%1\u201d.").arg(linkText(*known))) + backLink(), 200);
    }
    Station station;
    station.name = StationText::oneLine(s.name, kMaxName);
    if (station.name.isEmpty()) station.name = QUrl(address).host();
    station.country = StationText::countryName(s.country);
    station.tags = StationText::tagList(s.tags);
    station.codec = StationText::codecOf(address);
    station.streamUrl = address;
    station.source = QStringLiteral("suggested");
    if (!m_catalogue.addStations({station})) {
        return page(QStringLiteral("Suggestion not taken"),
                    note(QStringLiteral("The channel could not be added: %1").arg(m_catalogue.error())) + backLink(), 500);
    }
    const auto added = m_catalogue.byAddress(address);
    if (added && m_checker) m_checker->checkNow(added->slug);
    return page(QStringLiteral("Thank you"),
                note(QStringLiteral("\u201c%1\u201d is in the channel list now; it will be checked shortly.")
                         .arg(linkText(added.value_or(station))))
                    + backLink(),
                200);
}

SiteRoutes::Reply ChannelForms::report(const QUrlQuery& fields)
{
    const QString wanted = StationText::oneLine(field(fields, QStringLiteral("station")), kMaxStationField + 1);
    std::optional<Station> found;
    if (!wanted.isEmpty() && wanted.size() <= kMaxStationField) {
        found = m_catalogue.bySlug(wanted);
        if (!found) {
            // "Country - Name" as the list shows it, or the name alone.
            const qsizetype dash = wanted.indexOf(QLatin1String(" - "));
            const QString country = dash > 0 ? wanted.left(dash) : QString();
            const QString name = dash > 0 ? wanted.mid(dash + 3) : wanted;
            for (const Station& s : m_catalogue.search(name, 0, 200)) {
                if (s.name.compare(name, Qt::CaseInsensitive) == 0
                    && (country.isEmpty() || s.country.compare(country, Qt::CaseInsensitive) == 0)) {
                    found = s;
                    break;
                }
            }
        }
    }
    if (!found) {
        return page(QStringLiteral("No such channel"),
                    note(QStringLiteral("No channel in the list is called \u201c%1\u201d.").arg(wanted.left(kMaxStationField)))
                        + reportForm(wanted.left(kMaxStationField)) + backLink(),
                    404);
    }
    m_catalogue.setHealth(found->slug, QStringLiteral("check"));
    if (m_checker) m_checker->checkNow(found->slug);
    return page(QStringLiteral("Thank you"),
                note(QStringLiteral("\u201c%1\u201d will be checked now; when it gives no sound it is marked in the list.")
                         .arg(linkText(*found)))
                    + backLink(),
                200);
}
