// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/WholeFile.h"

#include <QSaveFile>

bool WriteWholeFile(const QString& path, const QByteArray& data)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    // Pushed out before the commit, which would take a refused last write for a whole
    // (empty) file.
    if (file.write(data) != data.size() || !file.flush()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
