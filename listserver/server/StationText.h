// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>

// Cleaning of the texts and addresses that come from playlists: outside data, untrusted.
namespace StationText {

// Empty when the address may be listed, else why not. Only http and https, no control
// characters (CR, LF and the like), at most 2048 characters, a host.
QString refusal(const QString& address);
// The address as it is stored and sent in a redirect: fully percent-encoded ASCII.
QString normalAddress(const QString& address);
// One line of plain text: control characters out, blanks collapsed, at most `max` characters.
QString oneLine(const QString& text, int max = 120);
// A country name the channel link can carry: the flag table's names for their countries
// ("UK", "USA", "Czech", ...), no "-", and "World" (a word without a flag) when unknown.
QString countryName(const QString& text);
// Tags: lower case, comma-separated, without blanks around them; empty ones dropped.
QString tagList(const QString& text);
// The codec a stream address suggests by its ending; empty when it does not say.
QString codecOf(const QString& address);
// A stream name made of a-z, 0-9 and "-" only (never a file name of the stream folder).
QString slugOf(const QString& name);

inline const QString kUnknownCountry = QStringLiteral("World");
}
