// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/history/TitleHistoryWindow.h"

#include "platform/IMessageBox.h"
#include "player/history/TitleHistoryCsv.h"
#include "player/history/TitleHistoryModel.h"
#include "player/history/TitleHistoryWriter.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTableView>
#include <QVBoxLayout>
#include <atomic>

namespace {
std::atomic<int> g_windows{0};
}

TitleHistoryWindow::TitleHistoryWindow(const QString& path, TitleHistoryWriter* writer, IMessageBox& box, QWidget* parent)
    : QWidget(parent, Qt::Window),
      m_store(QStringLiteral("title-history-window-%1").arg(g_windows.fetch_add(1))),
      m_path(path), m_writer(writer), m_box(box)
{
    setObjectName(QStringLiteral("TitleHistoryWindow"));
    setWindowTitle(QStringLiteral("Title History"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(760, 460);
    buildLayout();
    m_searchDelay.setSingleShot(true);
    m_searchDelay.setInterval(150);
    connect(&m_searchDelay, &QTimer::timeout, this, &TitleHistoryWindow::refresh);
    m_changedDelay.setSingleShot(true);
    m_changedDelay.setInterval(300);
    connect(&m_changedDelay, &QTimer::timeout, this, &TitleHistoryWindow::refresh);
    if (m_writer) connect(m_writer, &TitleHistoryWriter::changed, this, [this] { m_changedDelay.start(); });
    m_store.open(m_path, false);
    refresh();
}

TitleHistoryWindow::~TitleHistoryWindow()
{
    // The model lets go of its query before the store closes the connection.
    m_model->clear();
}

void TitleHistoryWindow::buildLayout()
{
    auto* layout = new QVBoxLayout(this);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("search"));
    m_search->setPlaceholderText(QStringLiteral("Search titles, channels, countries"));
    m_search->setClearButtonEnabled(true);
    layout->addWidget(m_search);
    connect(m_search, &QLineEdit::textChanged, this, [this] { m_searchDelay.start(); });

    m_model = new TitleHistoryModel(this);
    m_view = new QTableView(this);
    m_view->setObjectName(QStringLiteral("titles"));
    m_view->setModel(m_model);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setWordWrap(false);
    m_view->verticalHeader()->hide();
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->horizontalHeader()->setStretchLastSection(true);
    // The whole start time, whatever the locale's format and the font.
    const QString widest = QLocale().toString(QDateTime(QDate(2000, 12, 28), QTime(23, 59, 59)), QLocale::ShortFormat);
    m_view->setColumnWidth(TitleHistoryModel::Started, m_view->fontMetrics().horizontalAdvance(widest) + 16);
    m_view->setColumnWidth(TitleHistoryModel::Title, 260);
    m_view->setColumnWidth(TitleHistoryModel::Channel, 120);
    m_view->setColumnWidth(TitleHistoryModel::Country, 90);
    m_view->setColumnWidth(TitleHistoryModel::Heard, 50);
    m_view->setContextMenuPolicy(Qt::ActionsContextMenu);
    layout->addWidget(m_view, 1);

    auto* copy = new QAction(QStringLiteral("Copy"), m_view);
    copy->setShortcut(QKeySequence::Copy);
    copy->setShortcutContext(Qt::WidgetShortcut);
    m_view->addAction(copy);
    connect(copy, &QAction::triggered, this, &TitleHistoryWindow::copyRow);

    auto* buttons = new QHBoxLayout;
    auto button = [&](const QString& caption, const char* name) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    connect(button(QStringLiteral("&Copy"), "copy"), &QPushButton::clicked, this, &TitleHistoryWindow::copyRow);
    connect(button(QStringLiteral("&Export..."), "export"), &QPushButton::clicked, this, &TitleHistoryWindow::exportClicked);
    buttons->addStretch(1);
    connect(button(QStringLiteral("Clear &older than"), "clearOlder"), &QPushButton::clicked, this,
            &TitleHistoryWindow::clearOlderClicked);
    m_days = new QSpinBox(this);
    m_days->setObjectName(QStringLiteral("days"));
    m_days->setRange(0, 3650);
    m_days->setValue(30);
    m_days->setSuffix(QStringLiteral(" days"));
    buttons->addWidget(m_days);
    connect(button(QStringLiteral("Clear &all"), "clearAll"), &QPushButton::clicked, this, &TitleHistoryWindow::clearAllClicked);
    layout->addLayout(buttons);
}

void TitleHistoryWindow::refresh()
{
    if (!m_store.isOpen()) m_store.open(m_path, false);
    QSqlQuery query = m_store.select(m_search->text(), -1);
    query.exec();
    m_model->setQuery(std::move(query));
}

void TitleHistoryWindow::copyRow()
{
    const QModelIndexList rows = m_view->selectionModel()->selectedRows();
    const int row = rows.isEmpty() ? m_view->currentIndex().row() : rows.first().row();
    if (row < 0) return;
    QApplication::clipboard()->setText(m_model->rowTexts(row).join(QLatin1Char('\t')));
}

bool TitleHistoryWindow::exportTo(const QString& file)
{
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly)) return false;
    out.write(TitleHistoryCsv::header().toUtf8());
    QSqlQuery query = m_store.select(m_search->text(), -1);
    query.setForwardOnly(true);
    if (query.exec())
        while (query.next()) out.write(TitleHistoryCsv::row(TitleHistoryStore::entryOf(query)).toUtf8());
    return out.commit();
}

void TitleHistoryWindow::exportClicked()
{
    QFileDialog dialog(this, QStringLiteral("Export Title History"), QDir::homePath() + QStringLiteral("/title-history.csv"),
                       QStringLiteral("CSV files (*.csv);;All files (*)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const QString file = dialog.selectedFiles().first();
    if (!exportTo(file))
        m_box.show(this, MessageIcon::Exclamation, QStringLiteral("Title History"),
                   QStringLiteral("The list could not be written to ") + QDir::toNativeSeparators(file) + QStringLiteral("."));
}

void TitleHistoryWindow::clearAllClicked()
{
    if (!m_writer) return;
    if (QMessageBox::question(this, QStringLiteral("Title History"), QStringLiteral("Clear the whole title history?"))
        != QMessageBox::Yes)
        return;
    m_writer->clearAll();
}

void TitleHistoryWindow::clearOlderClicked()
{
    if (m_writer) m_writer->clearOlderThan(m_days->value());
}
