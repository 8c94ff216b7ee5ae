// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <QStringList>

class Catalogue;

// Takes playlist files into the catalogue: every file is read first, and only when each
// of them is a playlist are their stations written, in one transaction. A file that is
// not taken leaves the catalogue as it was.
class Importer {
public:
    explicit Importer(Catalogue& catalogue) : m_catalogue(catalogue) {}
    // `country` (may be empty) stands for stations whose playlist names none.
    bool importFiles(const QStringList& files, const QString& country = {});
    // One line per finding: refused entries, the error that stopped the import, the count.
    QStringList messages() const { return m_messages; }

private:
    Catalogue& m_catalogue;
    QStringList m_messages;
};
