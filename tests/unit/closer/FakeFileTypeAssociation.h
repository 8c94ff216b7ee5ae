// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "closer/logic/IFileTypeAssociation.h"

#include <QList>

// Remembers every file type it was asked to register.
class FakeFileTypeAssociation : public dorvik::IFileTypeAssociation {
public:
    QList<dorvik::FileTypeAssociation> registered;
    bool result = true;

    bool associate(const dorvik::FileTypeAssociation& type) override
    {
        registered.append(type);
        return result;
    }
};
