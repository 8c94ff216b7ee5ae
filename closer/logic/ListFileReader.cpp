// SPDX-License-Identifier: GPL-3.0-or-later
#include "closer/logic/ListFileReader.h"

#include <utility>

namespace dorvik {

ListFileReader::ListFileReader(QByteArray data) : m_fields(std::move(data)) {}

std::optional<ListRecord> ListFileReader::next()
{
    if (m_ended) return std::nullopt;
    std::optional<QString> className = m_fields.next(true);
    std::optional<QString> title = className ? m_fields.next(true) : std::nullopt;
    if (!className || !title || (className->isEmpty() && title->isEmpty())) {
        m_ended = true;
        return std::nullopt;
    }
    return ListRecord{std::move(*className), std::move(*title)};
}

} // namespace dorvik
