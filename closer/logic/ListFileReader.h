// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

#include "common/FieldReader.h"

namespace dorvik {

// One line of a list file: the window class, then the window title.
struct ListRecord {
    QString className;
    QString title;
};

// Takes the fields of a list file two at a time. The list ends at the end of the data,
// at a record of two empty fields, and before a last record that has only one field.
class ListFileReader {
public:
    explicit ListFileReader(QByteArray data);

    // The next record, or std::nullopt once the list has ended (and from then on).
    std::optional<ListRecord> next();

private:
    FieldReader m_fields;
    bool m_ended = false;
};

} // namespace dorvik
