// SPDX-License-Identifier: GPL-3.0-or-later
#include "listserver/server/Pages.h"

#include <QHash>
#include <QUrl>

namespace Pages {

namespace {

QString esc(const QString& text) { return text.toHtmlEscaped(); }

QString flagClass(const QString& country)
{
    static const QHash<QString, QString> classes = {
        {"Germany", "de"}, {"Hungary", "hu"}, {"Russia", "ru"}, {"Serbia", "rs"}, {"UK", "gb"},
        {"USA", "us"}, {"France", "fr"}, {"Greece", "gr"}, {"Italy", "it"}, {"Japan", "jp"},
        {"Velmoria", "vm"}, {"Canada", "ca"}, {"Czech", "cz"}, {"Spain", "es"},
    };
    return classes.value(country);
}

const char* kStyle = R"(<style>
html,body{margin:0}
body{background:#0b0d12;color:#c9d1dc;font:12px/1.25 "DejaVu Sans","Liberation Sans",Arial,sans-serif}
header{padding:7px 10px 6px;background:linear-gradient(180deg,#18202c,#0f141b);border-bottom:1px solid #253244}
.brand{font-size:15px;font-weight:bold;letter-spacing:2px;color:#e8eef6}.brand span{color:#3fb0ff}
h1{margin:2px 0 0;font-size:10px;color:#6f8096;font-weight:normal}
form{margin:6px 8px}form input[type=text]{width:150px;background:#161e29;color:#e8eef6;border:1px solid #223044;border-radius:3px}
h2{margin:7px 10px 3px;font-size:10px;color:#5f7691;letter-spacing:1.5px;text-transform:uppercase}
ul{list-style:none;margin:0;padding:0 5px}li{position:relative;margin:1px 0}
li a{display:block;padding:3px 56px 3px 6px;border-radius:4px;color:#d5dde8;text-decoration:none;white-space:nowrap;overflow:hidden;text-overflow:ellipsis;border:1px solid transparent}
li a:hover{background:#18212d;color:#fff;border-color:#243246}
li a.fav{position:absolute;right:0;top:0;padding:3px 4px;border:0;color:#5f7691}li a.fav:hover{color:#ffce00;background:none}
li b{position:absolute;right:20px;top:4px;font-size:8px;line-height:12px;padding:0 4px;border-radius:3px;background:#1c2633;color:#7e93ab}
li b.dead{background:#3a1a1e;color:#ff7b7b}
p.note,p.pages{margin:4px 10px;color:#6f8096}p.pages a,p.index a{color:#9fb3c9}
p.index{margin:2px 10px;line-height:1.6}
i.f{display:inline-block;width:16px;height:11px;margin:0 7px -1px 0;border-radius:1px}
.de{background:linear-gradient(#000 0 33.4%,#d00 33.4% 66.7%,#ffce00 66.7%)}
.hu{background:linear-gradient(#ce2939 0 33.4%,#fff 33.4% 66.7%,#477050 66.7%)}
.ru{background:linear-gradient(#fff 0 33.4%,#0039a6 33.4% 66.7%,#d52b1e 66.7%)}
.rs{background:linear-gradient(#c6363c 0 33.4%,#0c4076 33.4% 66.7%,#fff 66.7%)}
.gb{background:linear-gradient(90deg,transparent 43%,#c8102e 43% 57%,transparent 57%),linear-gradient(transparent 38%,#c8102e 38% 62%,transparent 62%),#012169}
.us{background:linear-gradient(#3c3b6e,#3c3b6e) 0 0/7px 6px no-repeat,repeating-linear-gradient(#b22234 0 1px,#fff 1px 2px)}
.fr{background:linear-gradient(90deg,#002395 0 33.4%,#fff 33.4% 66.7%,#ed2939 66.7%)}
.gr{background:repeating-linear-gradient(#0d5eaf 0 1.22px,#fff 1.22px 2.44px)}
.it{background:linear-gradient(90deg,#009246 0 33.4%,#fff 33.4% 66.7%,#ce2b37 66.7%)}
.jp{background:radial-gradient(circle at 50% 50%,#bc002d 0 3px,#fff 3.6px)}
.ca{background:linear-gradient(90deg,#d52b1e 0 25%,#fff 25% 75%,#d52b1e 75%)}
.cz{background:linear-gradient(#fff 50%,#d7141a 50%)}
.es{background:linear-gradient(#aa151b 0 25%,#f1bf00 25% 75%,#aa151b 75%)}
.vm{background:linear-gradient(135deg,#3fb0ff,#7b4dff);border-radius:3px}
footer{display:flex;gap:4px;padding:5px;border-top:1px solid #1d2734;background:#0e1218;margin-top:8px}
footer a{flex:1;text-align:center;padding:4px 0;border-radius:4px;background:#161e29;color:#9fb3c9;text-decoration:none;font-size:11px;border:1px solid #223044}
</style>)";

QString head(const QString& title)
{
    return QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>")
        + esc(title) + QStringLiteral("</title>\n<meta name=\"viewport\" content=\"width=262\">\n")
        + QString::fromLatin1(kStyle)
        + QStringLiteral("\n</head>\n<body>\n<header><div class=\"brand\">VELMORIA<span>.</span></div><h1>")
        + esc(title) + QStringLiteral("</h1></header>\n");
}

QString foot()
{
    return QStringLiteral("<footer>\n"
                          "  <a href=\"command:reloadstreamlist\" title=\"Load the channel list again\">Reload list</a>\n"
                          "  <a href=\"command:setproxy\" title=\"Proxy settings\">Proxy</a>\n"
                          "  <a href=\"/faq.htm\" title=\"Questions and answers\">Help</a>\n"
                          "</footer>\n</body>\n</html>\n");
}

} // namespace

QString stationLink(const Station& s)
{
    // The stream name is ours (a-z, 0-9, "-" or a built-in name), escaped all the same.
    const QString flag = flagClass(s.country);
    QString out = QStringLiteral("<a href=\"stream:") + esc(s.slug) + QStringLiteral("\">");
    if (!flag.isEmpty()) out += QStringLiteral("<i class=\"f ") + flag + QStringLiteral("\"></i>");
    out += esc(s.country) + QStringLiteral(" - ") + esc(s.name) + QStringLiteral("</a>");
    return out;
}

QByteArray page(const QString& title, const QList<Section>& sections, const QList<Index>& indexes,
                const QString& searchText, const QString& emptyNote, const SiteLinks& links)
{
    QString html = head(title);
    if (!links.isStatic()) {
        html += QStringLiteral("<form action=\"/search\" method=\"get\"><input type=\"text\" name=\"q\" value=\"")
            + esc(searchText) + QStringLiteral("\" maxlength=\"200\"> <input type=\"submit\" value=\"Search\"></form>\n");
    } else {
        // A static site runs no query: the stations by their name's first character instead.
        html += QStringLiteral("<p class=\"index\">");
        for (const auto& [initial, count] : links.initials())
            html += QStringLiteral("<a href=\"") + esc(links.href(QStringLiteral("/letter/") + QString::fromLatin1(QUrl::toPercentEncoding(initial))))
                + QStringLiteral("\" title=\"%1\">").arg(count) + esc(initial) + QStringLiteral("</a> ");
        html += QStringLiteral("</p>\n");
    }
    bool any = false;
    for (const Section& section : sections) {
        if (section.stations.isEmpty() && section.back.isEmpty()) continue;
        any = true;
        html += QStringLiteral("<h2>") + esc(section.title) + QStringLiteral("</h2>\n<ul>\n");
        for (const Station& s : section.stations) {
            html += QStringLiteral("  <li>") + stationLink(s);
            // A dead station keeps its link text (the indicators split it); the mark stands beside it.
            if (s.health.startsWith(QLatin1String("dead "))) html += QStringLiteral("<b class=\"dead\" title=\"No sound at the last check\">dead</b>");
            else if (!s.codec.isEmpty()) html += QStringLiteral("<b>") + esc(s.codec) + QStringLiteral("</b>");
            if (links.favourites())
                html += QStringLiteral("<a class=\"fav\" href=\"/") + (s.favourite ? QStringLiteral("unfavourite/") : QStringLiteral("favourite/"))
                    + esc(s.slug) + QStringLiteral("\" title=\"") + (s.favourite ? QStringLiteral("Remove from favourites\">&#9733;")
                                                                                : QStringLiteral("Add to favourites\">&#9734;"))
                    + QStringLiteral("</a>");
            html += QStringLiteral("</li>\n");
        }
        html += QStringLiteral("</ul>\n");
        if (!section.more.isEmpty() || !section.back.isEmpty()) {
            html += QStringLiteral("<p class=\"pages\">");
            if (!section.back.isEmpty()) html += QStringLiteral("<a href=\"") + esc(links.href(section.back)) + QStringLiteral("\">Previous page</a> ");
            if (!section.more.isEmpty())
                html += QStringLiteral("<a href=\"") + esc(links.href(section.more)) + QStringLiteral("\">")
                    + (section.moreText.isEmpty() ? QStringLiteral("Next page") : esc(section.moreText)) + QStringLiteral("</a>");
            html += QStringLiteral("</p>\n");
        }
    }
    if (!any && !emptyNote.isEmpty()) html += QStringLiteral("<p class=\"note\">") + esc(emptyNote) + QStringLiteral("</p>\n");
    for (const Index& index : indexes) {
        if (index.entries.isEmpty()) continue;
        html += QStringLiteral("<h2>") + esc(index.title) + QStringLiteral("</h2>\n<p class=\"index\">");
        for (const auto& [name, count] : index.entries) {
            html += QStringLiteral("<a href=\"") + esc(links.href(index.prefix + QString::fromLatin1(QUrl::toPercentEncoding(name))))
                + QStringLiteral("\">")
                + esc(name) + QStringLiteral("</a> (") + QString::number(count) + QStringLiteral(") ");
        }
        html += QStringLiteral("</p>\n");
    }
    html += foot();
    return html.toUtf8();
}

QByteArray document(const QString& title, const QString& bodyHtml)
{
    return (head(title) + bodyHtml + foot()).toUtf8();
}

QByteArray notFound(const QString& what)
{
    return (head(QStringLiteral("Not found")) + QStringLiteral("<p class=\"note\">") + esc(what)
            + QStringLiteral("</p>\n<p class=\"pages\"><a href=\"/streams/streamlist11.htm\">Back to the channel list</a></p>\n")
            + foot()).toUtf8();
}

} // namespace Pages
