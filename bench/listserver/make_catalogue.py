#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A made-up station directory for the list server's benchmarks, the same every time.

    make_catalogue.py OUT_DIR [--stations N] [--seed S] [--per-file K]

Writes OUT_DIR/stations.json (station objects as the community directory's JSON API
returns them: name, url_resolved, countrycode, country, tags, codec, bitrate, homepage,
stationuuid, ...) and the same stations as M3U playlists OUT_DIR/stations-NN.m3u, K
stations per file: the importer takes at most 50,000 lines a file, and every station
takes two (#EXTINF and the address), so 50,000 stations need at least three files.
"""
import argparse
import json
import os
import random
import uuid

# (code, the directory's spelling, weight): about as lopsided as the real directory.
COUNTRIES = [
    ("US", "The United States Of America", 60), ("DE", "Germany", 45), ("FR", "France", 18),
    ("GB", "The United Kingdom Of Great Britain And Northern Ireland", 20), ("IT", "Italy", 15),
    ("ES", "Spain", 14), ("RU", "The Russian Federation", 16), ("GR", "Greece", 12),
    ("CA", "Canada", 10), ("BR", "Brazil", 16), ("MX", "Mexico", 10), ("NL", "The Netherlands", 9),
    ("PL", "Poland", 9), ("AT", "Austria", 6), ("CH", "Switzerland", 6), ("CZ", "Czechia", 5),
    ("HU", "Hungary", 5), ("RS", "Serbia", 4), ("JP", "Japan", 5), ("AU", "Australia", 7),
    ("AR", "Argentina", 7), ("CL", "Chile", 4), ("CO", "Colombia", 5), ("PE", "Peru", 4),
    ("IN", "India", 6), ("ID", "Indonesia", 5), ("PH", "The Philippines", 4), ("TR", "Turkey", 6),
    ("UA", "Ukraine", 5), ("RO", "Romania", 6), ("BG", "Bulgaria", 3), ("PT", "Portugal", 4),
    ("BE", "Belgium", 4), ("SE", "Sweden", 3), ("NO", "Norway", 2), ("DK", "Denmark", 2),
    ("FI", "Finland", 2), ("IE", "Ireland", 2), ("SK", "Slovakia", 2), ("HR", "Croatia", 2),
    ("SI", "Slovenia", 1), ("BA", "Bosnia And Herzegovina", 1), ("GW", "Guinea-Bissau", 1),
    ("TL", "Timor-Leste", 1), ("CI", "Côte D'ivoire", 1), ("ZA", "South Africa", 2),
    ("NG", "Nigeria", 2), ("EG", "Egypt", 1), ("MA", "Morocco", 1), ("KR", "The Republic Of Korea", 2),
    ("CN", "China", 3), ("TW", "Taiwan, Republic Of China", 1), ("VN", "Viet Nam", 1),
    ("TH", "Thailand", 1), ("NZ", "New Zealand", 1), ("IL", "Israel", 1), ("IR", "Iran", 1),
    ("", "", 3),  # the directory has stations of no country
]

CITIES = {
    "US": ["Boston", "Austin", "Denver", "Chicago", "Seattle", "Nashville", "Miami", "Portland"],
    "DE": ["Berlin", "München", "Köln", "Hamburg", "Leipzig", "Dresden", "Bremen", "Stuttgart"],
    "FR": ["Paris", "Lyon", "Marseille", "Nantes", "Lille", "Bordeaux"],
    "GB": ["London", "Leeds", "Glasgow", "Bristol", "Cardiff", "Manchester"],
    "IT": ["Roma", "Milano", "Napoli", "Torino", "Bologna"],
    "ES": ["Madrid", "Sevilla", "Valencia", "Bilbao", "Málaga"],
    "RU": ["Москва", "Санкт-Петербург", "Kazan", "Omsk"],
    "GR": ["Αθήνα", "Thessaloniki", "Patra"],
    "BR": ["São Paulo", "Rio", "Recife", "Curitiba", "Salvador"],
    "JP": ["東京", "Osaka", "Kyoto", "Sapporo"],
}
WORDS = ["Radio", "FM", "Hits", "Classic", "Smooth", "Deep", "Sound", "Wave", "City", "Live",
         "Country", "Gold", "Star", "Sky", "Retro", "Nova", "Planet", "Echo", "Pulse", "Vibe"]
PREFIX = ["Radio", "Rádio", "Радио", "Web Radio", "Rock", "Jazz", "Hit", "Power", "Mix", "Club"]
TAGS = ["pop", "rock", "jazz", "news", "talk", "classical", "dance", "electronic", "hits",
        "80s", "90s", "oldies", "country", "folk", "metal", "hip hop", "chillout", "ambient",
        "lounge", "reggae", "blues", "soul", "latin", "sports", "community", "christian",
        "world music", "indie", "alternative", "house", "techno", "trance", "schlager", "top 40",
        "public radio", "local news", "college radio", "variety", "easy listening", "r&b"]
CODECS = [("MP3", ".mp3", [64, 96, 128, 128, 192, 320], 55), ("AAC", ".aac", [48, 64, 96, 128], 20),
          ("AAC+", "", [32, 48, 64], 10), ("OGG", ".ogg", [96, 128, 160], 8),
          ("OPUS", ".opus", [48, 64, 96], 4), ("UNKNOWN", "", [0], 3)]
HOSTS = ["ice", "stream", "live", "radio", "edge", "cast", "s"]
DOMAINS = ["streamhost", "radiocast", "airtime", "onair", "tunein-relay", "icecast-pool",
           "shoutzone", "wavenet", "mediabridge", "broadcaster"]
TLDS = ["com", "net", "fm", "de", "fr", "co.uk", "it", "es", "ru", "gr", "com.br", "jp", "org"]


def station(rng, n):
    code, country, _ = rng.choices(COUNTRIES, weights=[c[2] for c in COUNTRIES])[0]
    tags = rng.sample(TAGS, rng.choice([0, 1, 1, 2, 2, 3, 4, 6]))
    city = rng.choice(CITIES.get(code, [country.split()[-1] if country else "Global"]))
    shape = rng.randrange(6)
    genre = tags[0].title() if tags else rng.choice(WORDS)
    if shape == 0:
        name = f"{rng.choice(PREFIX)} {city} {rng.choice(WORDS)}"
    elif shape == 1:
        name = f"{city} {genre} {rng.randint(1, 999)}"
    elif shape == 2:
        name = f"{rng.choice(WORDS)} {rng.choice(WORDS)} {rng.choice([88, 89, 90, 91, 94, 97, 99, 101, 104, 106])}.{rng.randint(0, 9)}"
    elif shape == 3:
        name = f"{rng.choice(PREFIX)} {genre} & {rng.choice(WORDS)} ({city})"
    elif shape == 4:
        name = f"{genre} {rng.choice(WORDS)} - {city}"
    else:
        name = f"{rng.choice(WORDS)}{rng.choice(WORDS).lower()} {city}"
    codec, ext, rates, _ = rng.choices(CODECS, weights=[c[3] for c in CODECS])[0]
    host = f"{rng.choice(HOSTS)}{rng.randint(1, 40)}.{rng.choice(DOMAINS)}{rng.randint(1, 300)}.{rng.choice(TLDS)}"
    port = rng.choice(["", "", ":8000", ":8080", ":80"])
    url = f"https://{host}{port}/{n:06d}/live{ext}" if rng.random() < 0.6 else f"http://{host}{port}/s{n}{ext}"
    site = f"https://www.{rng.choice(DOMAINS)}{rng.randint(1, 999)}.{rng.choice(TLDS)}/" if rng.random() < 0.8 else ""
    return {
        "changeuuid": str(uuid.UUID(int=rng.getrandbits(128), version=4)),
        "stationuuid": str(uuid.UUID(int=rng.getrandbits(128), version=4)),
        "name": name,
        "url": url,
        "url_resolved": url,
        "homepage": site,
        "favicon": "",
        "tags": ",".join(tags),
        "country": country,
        "countrycode": code,
        "state": "",
        "language": "",
        "votes": rng.randint(0, 5000),
        "codec": codec,
        "bitrate": rng.choice(rates),
        "hls": 0,
        "lastcheckok": 1,
        "clickcount": rng.randint(0, 3000),
    }


def m3u_line(s):
    # The importer reads the country from tvg-country and the tags from group-title.
    def attr(v):
        return v.replace('"', "'")
    return (f'#EXTINF:-1 tvg-id="{s["stationuuid"]}" tvg-country="{attr(s["country"])}" '
            f'group-title="{attr(s["tags"])}",{s["name"]}\n{s["url_resolved"]}\n')


def main():
    p = argparse.ArgumentParser()
    p.add_argument("out")
    p.add_argument("--stations", type=int, default=50000)
    p.add_argument("--seed", type=int, default=23)
    p.add_argument("--per-file", type=int, default=20000)
    a = p.parse_args()
    rng = random.Random(a.seed)
    stations = [station(rng, n) for n in range(a.stations)]
    os.makedirs(a.out, exist_ok=True)
    with open(os.path.join(a.out, "stations.json"), "w", encoding="utf-8") as f:
        json.dump(stations, f, ensure_ascii=False)
    files = []
    for i in range(0, len(stations), a.per_file):
        path = os.path.join(a.out, f"stations-{i // a.per_file + 1:02d}.m3u")
        with open(path, "w", encoding="utf-8") as f:
            f.write("#EXTM3U\n")
            for s in stations[i:i + a.per_file]:
                f.write(m3u_line(s))
        files.append(path)
    print("\n".join(files))


if __name__ == "__main__":
    main()
