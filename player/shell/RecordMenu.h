// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QObject>
#include <QString>
#include <QTimer>
#include <array>

class QAction;
class QMenu;
class IRegistry;
class ISystemPaths;
struct MainControls;

// The Tools menu's recording rows, after its own: "Record", checked while the stream is
// being recorded into the user's music folder (a folder per channel), and "Partial songs"
// with "Keep", "Mark" and "Drop" for the first and last songs of a recording, kept in
// the user's hive. The desktop reaches the same through the player's bus service.
class RecordMenu : public QObject {
    Q_OBJECT
public:
    static const QString kNeedsLiveStream;
    static const QString kRegistryKey;
    static const QString kRegistryValue;

    RecordMenu(MainControls& controls, IRegistry& registry, ISystemPaths& paths, QObject* parent = nullptr);

    QAction* recordRow() const { return m_record; }
    QMenu* partialMenu() const { return m_partial; }
    QAction* partialRow(int choice) const { return m_choices[static_cast<std::size_t>(choice)]; }

    bool canRecord() const;
    bool recording() const;
    // Starts or stops the recording; false when it cannot be as asked.
    bool setRecording(bool on);
    int partialSongs() const;   // 0 keep, 1 mark, 2 drop
    void setPartialSongs(int choice);
    // The folder below which each channel gets a folder of its own.
    QString folderFor(const QString& channel) const;

signals:
    void recordingChanged(bool on);
    void canRecordChanged(bool can);

private:
    void refresh();
    QString station() const;

    MainControls& m_c;
    IRegistry& m_registry;
    ISystemPaths& m_paths;
    QAction* m_record = nullptr;
    QMenu* m_partial = nullptr;
    std::array<QAction*, 3> m_choices{};
    QTimer m_watch;   // a recording may end by itself (a full disk, the stream stopped)
    bool m_wasRecording = false;
    bool m_couldRecord = false;
};
