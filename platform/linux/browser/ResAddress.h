// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <QUrl>
#include <optional>

// An address of a resource library: "res://" + folder + library file ("*.rcc") + "/" + page.
// parse() only accepts addresses whose page lies inside the library: no "." or ".."
// segments (also when percent-encoded), no encoded separators, no empty segments.
struct ResAddress {
    static constexpr const char* librarySuffix = ".rcc";

    QString libraryFile;   // absolute path of the library file
    QString page;          // path inside the library, "/"-separated, no leading "/"

    static std::optional<ResAddress> parse(const QUrl& url);
    // MIME type served for a page, by its extension.
    static QByteArray mimeType(const QString& page);
};
