// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds any bytes to the list-file processing of dorvik, with a desktop of windows that
// only a wrong search (an empty or one-character name taken as a wildcard) could find.
#include "platform/doubles/FakeRegistry.h"
#include "platform/doubles/FakeSingleInstance.h"
#include "platform/doubles/FakeSystemPaths.h"
#include "platform/doubles/FakeWindowCloser.h"
#include "closer/logic/IFileTypeAssociation.h"
#include "closer/logic/modMAIN.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

namespace {

class NoDesktop : public dorvik::IFileTypeAssociation {
public:
    bool associate(const dorvik::FileTypeAssociation&) override { return true; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FakeSingleInstance instance;
    FakeRegistry registry;
    FakeSystemPaths paths;
    FakeWindowCloser windows;
    NoDesktop desktop;
    windows.addWindow(QStringLiteral("\x01"), QStringLiteral("\x02"));
    windows.addWindow(QString(), QString());
    dorvik::modMAIN closer(instance, registry, paths, windows, desktop);

    closer.CloseWindowsOfList(QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));

    if (windows.windows.size() != 2) std::abort();
    for (const FakeWindowCloser::Query& q : windows.queries) {
        if (q.className.isEmpty() && q.title.isEmpty()) std::abort();
        if (q.className.size() == 1 || q.title.size() == 1) std::abort();
    }
    return 0;
}
