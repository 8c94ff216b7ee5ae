// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QObject>

class QSocketNotifier;

// Turns SIGTERM and SIGHUP (the session ending, a service manager stopping us) into a
// Qt signal on the main thread, so that they close the program the normal way. Only one
// may exist at a time.
class TerminationSignal : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignal(QObject* parent = nullptr);
    ~TerminationSignal() override;
    bool isWatching() const { return m_notifier != nullptr; }

signals:
    void requested(int signalNumber);

private:
    QSocketNotifier* m_notifier = nullptr;
};
