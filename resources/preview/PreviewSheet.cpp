// SPDX-License-Identifier: GPL-3.0-or-later
// Renders one contact sheet of every compiled-in picture: the main window put
// together from its pictures, then each picture on its own (small ones
// enlarged), so the whole set can be judged at a glance.
// Usage: velmoria_resources_preview <out.png> [velmoria.rcc]

#include "resources/PicturePaths.h"

#include <QDirIterator>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QResource>

#include <algorithm>
#include <vector>

namespace {

namespace pics = velmoria::pictures;

QImage mainWindow()
{
    QImage window(802, 517, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&window);
    p.drawImage(0, 0, QImage(pics::kBackground));
    p.drawImage(0, 45, QImage(pics::kLogo));
    p.fillRect(QRect(540, 45, 262, 403), QColor(0x0b, 0x0d, 0x14));
    p.drawImage(0, 447, QImage(pics::kInfo));
    p.drawImage(150, 447, QImage(pics::kStopUp));
    p.drawImage(198, 447, QImage(pics::kMuteOn));
    p.drawImage(6, 249, QImage(pics::kSponsor));

    // Progress bar at 40 %: the bar repeats the picture's second column.
    const QImage bar(pics::kProgress);
    for (int x = 0; x < 320; ++x)
        p.drawImage(QPoint(x - 3, 450), bar, QRect(1, 0, 1, 3));

    // Volume slider stand-in in its two colours.
    p.fillRect(QRect(262, 482, 156, 3), QColor(0x3f, 0x3f, 0x3f));
    p.fillRect(QRect(262, 482, 110, 3), QColor(153, 173, 198));

    p.drawImage(QRect(514, 478, 24, 24), QImage(pics::flagPath(3)));

    QFont menu(QStringLiteral("DejaVu Sans"));
    menu.setPixelSize(12);
    p.setFont(menu);
    p.setPen(QColor(0x80, 0x80, 0x80));
    const char* captions[] = {"File", "View", "Tools", "Settings", "Support"};
    const int lefts[] = {360, 444, 534, 627, 735};
    for (int i = 0; i < 5; ++i)
        p.drawText(lefts[i], 27, QString::fromLatin1(captions[i]));

    QFont small(QStringLiteral("DejaVu Sans"));
    small.setPixelSize(9);
    p.setFont(small);
    p.setPen(Qt::white);
    p.drawText(552, 484, QStringLiteral(" Country: Serbia"));
    p.drawText(552, 498, QStringLiteral(" Channel: Radio Example"));
    QFont label(QStringLiteral("DejaVu Sans"));
    label.setPixelSize(11);
    p.setFont(label);
    p.drawText(3, 428, QStringLiteral("Quorvane Inc."));
    p.drawText(3, 442, QStringLiteral("All rights reserved."));
    p.drawText(QRect(420, 429, 116, 14), Qt::AlignRight, QStringLiteral("Version 1.7.2"));
    p.setPen(QColor(0x7e, 0x8e, 0xe9));
    p.drawText(QRect(3, 35, 400, 14), Qt::AlignLeft, QStringLiteral("(status line colour)"));
    p.drawImage(QRect(300, 490, 32, 32), QImage(pics::kHandCursor));
    return window;
}

QFont uiFont(int pixels, bool bold = false)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

QImage openUrlDialog()
{
    QImage dialog(348, 151, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&dialog);
    p.drawImage(0, 0, QImage(pics::kUrlBack));
    p.setPen(Qt::white);
    p.setFont(uiFont(11));
    p.drawText(QRect(9, 6, 328, 40), Qt::TextWordWrap,
               QStringLiteral("Enter the URL of the multimedia stream location on the internet or on "
                              "your local network that you want to play:\nExample: mms://host:8080/"));
    p.fillRect(QRect(21, 69, 307, 19), Qt::white);
    p.drawImage(9, 114, QImage(pics::kLoadUp));
    p.drawImage(252, 114, QImage(pics::kCancelUp));
    return dialog;
}

QImage proxyDialog()
{
    QImage dialog(289, 163, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&dialog);
    p.drawImage(0, 0, QImage(pics::kProxyBack));
    p.fillRect(QRect(18, 21, 154, 19), Qt::white);
    p.fillRect(QRect(204, 21, 67, 19), Qt::white);
    p.fillRect(QRect(18, 85, 13, 13), Qt::white);
    p.setPen(Qt::white);
    p.setFont(uiFont(11));
    p.drawText(30, 95, QStringLiteral(" Enable proxy settings for Velmoria list and WMP"));
    p.drawImage(6, 126, QImage(pics::kApplyUp));
    p.drawImage(192, 126, QImage(pics::kCloseUp));
    return dialog;
}

QImage aboutDialog()
{
    QImage dialog(351, 150, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&dialog);
    p.drawImage(0, 0, QImage(pics::kAboutBack));
    p.setPen(Qt::white);
    p.setFont(uiFont(12, true));
    p.drawText(72, 28, QStringLiteral("Velmoria - Rare KLX Player"));
    p.setFont(uiFont(11));
    p.drawText(72, 42, QStringLiteral("Version 1.7.2 BETA"));
    p.drawText(72, 59, QStringLiteral("Copyright line of the maker"));
    p.drawText(72, 80, QStringLiteral("Website:"));
    p.drawText(72, 95, QStringLiteral("E-mail:"));
    p.drawText(9, 118, QStringLiteral("... is a trademark of ..."));
    p.drawText(9, 130, QStringLiteral("Powered by ... Player 12 Series"));
    p.drawText(9, 142, QStringLiteral("... Core version: 12.0.2.1"));
    p.setPen(QColor(128, 128, 128));
    p.drawText(117, 80, QStringLiteral("http://site.example/"));
    p.setPen(QColor(153, 173, 198));
    p.drawText(117, 95, QStringLiteral("support@site.example"));
    p.drawImage(258, 111, QImage(pics::playerBadgePath(12)));
    return dialog;
}

struct Tile {
    QString caption;
    QImage image;
};

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2)
        return 2;
    if (argc > 2)
        QResource::registerResource(QString::fromLocal8Bit(argv[2]), QStringLiteral("/library"));

    std::vector<Tile> tiles;
    QDirIterator it(QStringLiteral(":/"), QDirIterator::Subdirectories);
    QStringList paths;
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(QStringLiteral(".png")))
            paths << path;
    }
    std::sort(paths.begin(), paths.end());
    for (const QString& path : paths) {
        QImage image(path);
        if (image.isNull())
            continue;
        const QString caption = QStringLiteral("%1  %2x%3").arg(path).arg(image.width()).arg(image.height());
        int scale = 1;
        if (image.width() <= 48 && image.height() <= 48)
            scale = 3;
        else if (image.width() <= 180 && image.height() <= 40)
            scale = 2;
        if (path.endsWith(QStringLiteral("progress.png")))
            scale = 4;
        if (scale > 1)
            image = image.scaled(image.size() * scale, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        tiles.push_back({caption, image});
    }

    const int width = 1640;
    const QImage window = mainWindow();
    // Lay the tiles out in rows under the window.
    struct Placed { int x, y; const Tile* tile; };
    std::vector<Placed> placed;
    int x = 16, y = window.height() + 48, rowHeight = 0;
    for (const Tile& tile : tiles) {
        const int w = std::max(tile.image.width(), 150);
        if (x + w > width - 16) {
            x = 16;
            y += rowHeight + 30;
            rowHeight = 0;
        }
        placed.push_back({x, y, &tile});
        x += w + 20;
        rowHeight = std::max(rowHeight, tile.image.height());
    }
    const int height = y + rowHeight + 30;

    QImage sheet(width, height, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(0x3a, 0x3d, 0x44));
    QPainter p(&sheet);
    p.drawImage(16, 16, window);
    p.drawImage(16 + 802 + 24, 16, openUrlDialog());
    p.drawImage(16 + 802 + 24, 16 + 151 + 16, proxyDialog());
    p.drawImage(16 + 802 + 24, 16 + 151 + 16 + 163 + 16, aboutDialog());
    p.drawImage(16 + 802 + 24 + 351 + 24, 16, window.scaled(window.size() / 2, Qt::IgnoreAspectRatio,
                                                          Qt::SmoothTransformation));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(10);
    p.setFont(font);
    for (const Placed& pl : placed) {
        // A checker behind each picture shows its transparent parts.
        const QRect area(pl.x, pl.y, pl.tile->image.width(), pl.tile->image.height());
        for (int cy = area.top(); cy <= area.bottom(); cy += 8)
            for (int cx = area.left(); cx <= area.right(); cx += 8)
                p.fillRect(QRect(cx, cy, 8, 8).intersected(area),
                           ((cx - area.left()) / 8 + (cy - area.top()) / 8) % 2 ? QColor(0x55, 0x55, 0x55)
                                                                              : QColor(0x66, 0x66, 0x66));
        p.drawImage(pl.x, pl.y, pl.tile->image);
        p.setPen(QColor(0xdd, 0xdd, 0xdd));
        p.drawText(pl.x, pl.y - 4, pl.tile->caption);
    }
    p.end();
    return sheet.save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
