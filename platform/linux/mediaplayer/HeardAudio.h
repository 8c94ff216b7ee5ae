#pragma once
#include <QByteArray>
#include <QHash>
#include <QString>

// The end of the audio each live address last delivered, so that the next connection to
// it (a reconnect) can tell where new audio begins. Only what was stored under the
// current generation counts: a new media starts a new one.
class HeardAudio {
public:
    static constexpr qsizetype kKeep = 2 * 1024 * 1024;

    QByteArray heard(const QString& address, int generation) const;
    // Starts the record of a new connection to address, replacing the one before.
    void begin(const QString& address, int generation);
    void append(const QString& address, const QByteArray& audio);

private:
    struct Record {
        int generation = 0;
        QByteArray audio;
    };
    QHash<QString, Record> m_records;
};
