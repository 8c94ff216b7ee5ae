#include "platform/linux/mediaplayer/HeardAudio.h"

QByteArray HeardAudio::heard(const QString& address, int generation) const
{
    const auto it = m_records.constFind(address);
    return it != m_records.cend() && it->generation == generation ? it->audio : QByteArray();
}

void HeardAudio::begin(const QString& address, int generation)
{
    // Records of older media are of no use to anyone any more.
    for (auto it = m_records.begin(); it != m_records.end();)
        it = it->generation != generation ? m_records.erase(it) : std::next(it);
    m_records.insert(address, Record{generation, {}});
}

void HeardAudio::append(const QString& address, const QByteArray& audio)
{
    const auto it = m_records.find(address);
    if (it == m_records.end())
        return;
    it->audio += audio;
    if (it->audio.size() > kKeep)
        it->audio.remove(0, it->audio.size() - kKeep);
}
