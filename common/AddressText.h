// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <QUrl>

// Addresses as the system writes them. A "res:" address is "res://" + a file path +
// page, and a path may hold "#", "?", "%" or blanks: it is built from the path, never
// parsed as a URL. Every other address is parsed as usual.
namespace AddressText {
QUrl toUrl(const QString& text);
// The address in the form the browser reports it (fully encoded).
QString encoded(const QString& text);
}
