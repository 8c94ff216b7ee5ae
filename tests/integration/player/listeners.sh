# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by the player's scripts: the test world's listeners of one stream. Sourced; needs
# world (host:port).
#   listeners [file under /streams/]   (default radio1.mp3)
listeners() { curl -s "http://$world/status-json.xsl" | python3 -c '
import json,sys
s=json.load(sys.stdin)["icestats"].get("source",[]); s=s if isinstance(s,list) else [s]
print(sum(x.get("listeners",0) for x in s if x.get("listenurl","").endswith("/streams/" + sys.argv[1])))' "${1:-radio1.mp3}"; }
