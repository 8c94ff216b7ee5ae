// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/IResources.h"

// The executable's resources as Qt resources: data at ":/res/<TYPE>/<number>",
// icons at ":/icons/<name>" (.png, .svg or .ico, or the bare name) together with the
// sizes drawn beside it as ":/icons/<name>-<size>.png".
class QtResources : public IResources {
public:
    std::optional<QByteArray> load(const QString& type, int number) override;
    QIcon icon(const QString& name) override;
};
