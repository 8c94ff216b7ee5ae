// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "listserver/server/Station.h"

#include <QList>
#include <QString>

// The test world's three channels (listserver/listserver.sh) as built-in stations, so that
// the list holds something without a network. `world` is the world's "host:port".
namespace DemoStations {
QList<Station> stations(const QString& world);
}
