// SPDX-License-Identifier: GPL-3.0-or-later
// Writes many values into a hive, for the test of writers in two processes.
// Usage: hive_writer <hive file> <value prefix> <count>
#include "platform/linux/core/HiveRegistry.h"
#include <QString>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 4) return 2;
    const QString file = QString::fromLocal8Bit(argv[1]);
    HiveRegistry registry(file, file + QStringLiteral(".machine"));
    const QString prefix = QString::fromLocal8Bit(argv[2]);
    const int count = std::atoi(argv[3]);
    int failed = 0;
    for (int i = 0; i < count; ++i)
        if (!registry.writeValue(RegRoot::CurrentUser, QStringLiteral("Software\\Race"),
                                 prefix + QString::number(i), RegValue::dw(static_cast<std::uint32_t>(i))))
            ++failed;
    std::printf("%d failed\n", failed);
    return failed == 0 ? 0 : 1;
}
