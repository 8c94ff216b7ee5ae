// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "player/history/TitleHistoryStore.h"

#include <QTimer>
#include <QWidget>

class IMessageBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableView;
class TitleHistoryModel;
class TitleHistoryWriter;

// "Title History": what the stations announced, newest first, searched as one types;
// a row copied, the list (or what the search found) exported, old rows cleared.
// It only reads; the writer changes the file.
class TitleHistoryWindow : public QWidget {
    Q_OBJECT
public:
    TitleHistoryWindow(const QString& path, TitleHistoryWriter* writer, IMessageBox& box, QWidget* parent = nullptr);
    ~TitleHistoryWindow() override;

    void refresh();                              // reads the rows again
    bool exportTo(const QString& file);          // what is listed, all of it, as CSV
    void copyRow();
    TitleHistoryModel& model() { return *m_model; }

private:
    void buildLayout();
    void exportClicked();
    void clearAllClicked();
    void clearOlderClicked();

    TitleHistoryStore m_store;
    QString m_path;
    TitleHistoryWriter* m_writer;
    IMessageBox& m_box;
    TitleHistoryModel* m_model = nullptr;
    QLineEdit* m_search = nullptr;
    QTableView* m_view = nullptr;
    QSpinBox* m_days = nullptr;
    QTimer m_searchDelay;    // the search runs when typing pauses
    QTimer m_changedDelay;   // many writes, one refresh
};
