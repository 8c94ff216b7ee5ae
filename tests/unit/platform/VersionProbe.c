// SPDX-License-Identifier: GPL-3.0-or-later
/* A library with nothing in it but its version note. */
int velmoria_version_probe(void) { return 12; }
