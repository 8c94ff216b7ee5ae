// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/update/modUPDATE.h"

#include "common/FieldReader.h"
#include "controls/WrapLabel.h"
#include "platform/IUrlCache.h"
#include "player/browser/modIE.h"
#include "player/core/AppGlobals.h"
#include "player/core/PlayerPlatform.h"
#include "player/helpers/modPATH.h"
#include "player/shell/MainControls.h"
#include "player/shell/modMAIN.h"

#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QPointer>

namespace modUPDATE {

namespace {
constexpr qint64 kShortest = 5;      // a shorter copy is no update file
constexpr qint64 kLongest = 4096;    // a version text needs a few bytes; more is no update file

QString LocalCopy(PlayerPlatform& platform) { return modPATH::UserFilePath(platform.paths, QStringLiteral("velmoria.upd")); }

bool LongEnough(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.size() >= kShortest;
}

// The notice keeps its two lines whatever the file says: the version is one line, cut
// short where it would run past the label.
QString SecondLine(QString version, const QLabel& label)
{
    for (QChar& c : version)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) c = u' ';
    const QString line = QStringLiteral("Click here to download version ") + version;
    const int room = label.contentsRect().width() - 1;
    return room > 0 ? label.fontMetrics().elidedText(line, Qt::ElideRight, room) : line;
}
}

QString UpdateFileAddress() { return modIE::ListServerAddress() + QStringLiteral("/velmoria.upd"); }

void CheckForUpdate(PlayerPlatform& platform, AppGlobals& globals, MainControls& controls)
{
    CheckForUpdate(platform, globals, controls.lblDown);
}

void CheckForUpdate(PlayerPlatform& platform, AppGlobals& globals, WrapLabel* lblDown, std::function<void()> done)
{
    const QString path = LocalCopy(platform);
    if (modPATH::FileExists(path) == vbTrue) QFile::remove(path);
    // The window keeps running while the file comes; the layer bounds the wait.
    QPointer<WrapLabel> label(lblDown);
    PlayerPlatform* where = &platform;
    AppGlobals* state = &globals;
    platform.urlCache.downloadToFile(UpdateFileAddress(), path, kLongest, [where, state, label, path, done](bool ok) {
        if (!ok) {
            if (label) label->hide();
        } else if (LongEnough(path)) {
            ReadUpdateFile(*where, *state, label);
        }
        if (done) done();
    });
}

void ReadUpdateFile(PlayerPlatform& platform, AppGlobals& globals, WrapLabel* lblDown)
{
    const QString path = LocalCopy(platform);
    if (!LongEnough(path)) return;
    globals.stNewVersion.clear();
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        FieldReader reader(file.readAll());
        // Every item replaces the one before: the last one is the published version.
        while (auto item = reader.next(false)) globals.stNewVersion = *item;
        file.close();
    }
    ShowUpdateNotice(globals, lblDown);
    if (modPATH::FileExists(path) == vbTrue) QFile::remove(path);
}

void ShowUpdateNotice(AppGlobals& globals, WrapLabel* lblDown)
{
    if (!lblDown) return;
    const QString current = modMAIN::GetAppVersion();
    // Compared as text, code by code: "1.7.10" is older than "1.7.2" here.
    if (QString::compare(globals.stNewVersion, current, Qt::CaseSensitive) > 0) {
        lblDown->setText(QStringLiteral("New version of Velmoria is now available for download.\r\n")
                         + SecondLine(globals.stNewVersion, *lblDown));
        lblDown->setVisible(true);
    } else {
        lblDown->hide();
    }
}

}
