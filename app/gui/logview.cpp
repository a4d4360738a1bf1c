// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/logview.h"

#include "core/adifreader.h"
#include "gui/logappearance.h"
#include "widgets/filedialogs.h"
#include "resources/icons.h"
#include "core/checksummary.h"
#include "core/logchecker.h"
#include "core/logfile.h"
#include "gui/recentfiles.h"
#include "gui/tablehistory.h"
#include "widgets/loggrid.h"
#include "widgets/messageboxes.h"
#include "widgets/responselog.h"
#include "gui/storedcolor.h"
#include "settings/settingsstore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QMenu>
#include <QStackedLayout>

#include <memory>
#include <thread>

// Runs one log read at a time on a worker thread and puts the result into the shown table on the
// user-interface thread. openLog() fills a private Loading, completeLoad() joins the worker, swaps
// the tables and announces the result, and in between a large file's first rows arrive through
// showFirstRecords(). A non-null m_loading is the lock: while it is set, opening, checking, saving
// and the context menu return at once. Changes to the table pass through m_history, so that they
// can be undone.
struct LogView::Loading {
    LogTable table;
    RecordingMessageSink messages;
    OpenLogOutcome outcome = OpenLogOutcome::FileError;
    std::thread worker;
};

// Members are initialised in the order the header declares them, and that order matters: m_model
// is built on m_table, and m_grid on m_model.
LogView::LogView(LogTable &table, QWidget *parent)
    : QFrame(parent),
      m_stack(new QStackedLayout(this)),
      m_fullLog(new ResponseLog(QColor(230, 240, 230), this)),
      m_table(table),
      m_model(std::make_unique<LogTableModel>(m_table)),
      m_grid(new LogGrid(m_model.get(), this)),
      m_history(new TableHistory(m_table, this))
{
    setObjectName(QStringLiteral("logView"));
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    m_fullLog->setObjectName(QStringLiteral("fullLog"));
    m_fullLog->setFrameShape(QFrame::NoFrame);
    m_fullLog->setAccessibleName(QStringLiteral("Full log"));
    m_grid->setAccessibleName(QStringLiteral("Log table"));
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(m_fullLog);
    m_stack->addWidget(m_grid);
    m_stack->setCurrentWidget(m_fullLog);
    setFocusProxy(m_fullLog);
    connect(m_grid, &LogGrid::cellContextMenuRequested, this, &LogView::showContextMenu);
    connect(m_model.get(), &LogTableModel::cellEdited, this, [this](int row, int column, const QByteArray &previous) {
        m_history->cellEdited(row, column, std::string_view(previous.constData(), std::size_t(previous.size())));
    });
}

LogView::~LogView()
{
    // The worker writes into *m_loading and posts calls to this view, so it must have ended before
    // either goes away.
    if (m_loading && m_loading->worker.joinable())
        m_loading->worker.join();
    // The model is a member and dies before the grid, a child widget that the base class deletes
    // later.
    m_grid->setModel(nullptr);
}

void LogView::showTable(bool show)
{
    QWidget *shown = show ? static_cast<QWidget *>(m_grid) : m_fullLog;
    m_stack->setCurrentWidget(shown);
    // The focus goes where the eye goes: Tab and the window's focus reach the
    // shown part, never the hidden one.
    setFocusProxy(shown);
    shown->update();
}

bool LogView::isTableShown() const
{
    return m_stack->currentWidget() == m_grid;
}

void LogView::readSettings(const SettingsStore &store)
{
    struct ColorSetting {
        const ColorValue &value;
        QColor GridColors::*member;
    };
    static const ColorSetting colorSettings[] = {
        {Setting::GridBackColor, &GridColors::background}, {Setting::GridTextColor, &GridColors::text},
        {Setting::RowSelectedColor, &GridColors::selection}, {Setting::GridValid, &GridColors::valid},
        {Setting::GridInvalid, &GridColors::invalid},       {Setting::GridSucceeded, &GridColors::succeeded},
        {Setting::GridFailed, &GridColors::failed},
    };

    GridColors colors;
    for (const ColorSetting &setting : colorSettings)
        if (auto color = store.readColor(setting.value.name))
            colors.*setting.member = toQColor(*color);
    readLogAppearance(*m_fullLog, store, Setting::FullWindow);
    m_model->setColors(colors);
    m_grid->applyColors();
}

void LogView::openLog(const QString &path)
{
    if (m_loading)
        return;
    ++m_loads;
    m_loading = std::make_unique<Loading>();
    // A read that fails to open the file keeps the flag the shown table had.
    m_loading->table.setLogOpen(m_table.isLogOpen());
    emit loadingChanged(true);

    // The worker gets a bare pointer; the object stays alive because completeLoad() and the
    // destructor join the thread before releasing it.
    Loading *loading = m_loading.get();
    const std::string file = QFile::encodeName(path).toStdString();
    adif::ReadOptions options;
    // The limit is 2 * 1024 * 1024 = 2097152 bytes, itself included. A missing file has size 0 and
    // is read without a preview.
    if (QFileInfo(path).size() >= FirstRecordsFileSize) {
        options.firstRecordCount = FirstRecordsShown;
        options.firstRecords = [this, load = m_loads](LogTable::Builder &&first) {
            // The rows travel in a shared pointer, so that the queued lambda can be copied while
            // the rows themselves are only moved.
            auto rows = std::make_shared<LogTable::Builder>(std::move(first));
            QMetaObject::invokeMethod(
                this, [this, load, rows] { showFirstRecords(load, std::move(*rows)); }, Qt::QueuedConnection);
        };
    }
    loading->worker = std::thread([this, loading, file, options] {
        loading->outcome = adif::openLog(loading->table, file, loading->messages, options);
        // Posted after the outcome is stored. Calls queued from one thread to one object arrive in
        // order, so a preview queued earlier is delivered before this.
        QMetaObject::invokeMethod(this, &LogView::completeLoad, Qt::QueuedConnection);
    });
}

// Shown while the rest is read: nothing acts on the table until logLoaded().
void LogView::showFirstRecords(unsigned load, LogTable::Builder &&firstRecords)
{
    // The queued call can come late: finishLoading() may have completed its read already, and
    // another may have started. With `load` 1 and m_loads 2, the old rows would otherwise appear
    // as the new log's preview.
    if (!m_loading || load != m_loads)
        return;
    m_table.assign(std::move(firstRecords));
    m_grid->autoSizeColumns();
}

// Does not wait for the worker's queued call but completes the read directly, blocking in the
// join. The queued completeLoad() still arrives later and returns at once if no read is under way.
void LogView::finishLoading()
{
    if (m_loading)
        completeLoad();
}

void LogView::completeLoad()
{
    if (!m_loading)
        return;
    // Taken out of the member first, so that isLoading() is already false for the slots of
    // loadingChanged(false).
    std::unique_ptr<Loading> loading = std::move(m_loading);
    loading->worker.join();
    // The swap leaves the former rows in loading->table, where they are freed by loading.reset().
    m_table.swapContents(loading->table);
    // The recorded steps belong to the replaced rows and must not be applied to the new ones.
    m_history->clear();
    if (loading->outcome == OpenLogOutcome::Loaded)
        m_grid->autoSizeColumns();
    const std::vector<UserMessage> messages = std::move(loading->messages.messages);
    loading.reset();
    emit loadingChanged(false);

    MessageBoxes::Sink boxes(window());
    for (const UserMessage &message : messages)
        boxes.show(message);
    emit logLoaded();
}

void LogView::checkLog()
{
    if (m_loading)
        return;
    MessageBoxes::Sink boxes(window());
    bool checkedAll = false;
    // The callback writes to a local by reference, so this relies on record() running it before it
    // returns.
    m_history->record(tr("Check Log"), [&] { checkedAll = ::checkLog(m_table, boxes); });
    if (checkedAll)
        emit checked(QString::fromStdString(summarizeCheck(m_table).text()));
}

void LogView::saveGroup(ExportGroup group)
{
    if (m_loading)
        return;
    MessageBoxes::Sink boxes(window());
    // Passed on as a callback, which leaves it to the export to decide when to ask. A cancelled
    // dialog gives an empty string. The folder is remembered on choosing, before anything is
    // written, unlike in saveLogAs().
    auto askPath = [this] {
        FileDialogs::Request request;
        request.mode = FileDialogs::Mode::Save;
        request.caption = tr("Save As");
        request.directory = RecentFiles::lastFolder(RecentFiles::Kind::Log);
        request.defaultSuffix = QStringLiteral("adi");
        request.filter = QStringLiteral("ADIF files (*.adi);;All files (*)");
        const QString path = FileDialogs::ask(window(), request);
        if (!path.isEmpty())
            RecentFiles::rememberFolder(RecentFiles::Kind::Log, path);
        return QFile::encodeName(path).toStdString();
    };
    ::saveGroup(m_table, group, askPath, boxes);
}

bool LogView::saveLogAs()
{
    if (m_loading || !m_table.isLogOpen())
        return false;
    FileDialogs::Request request;
    request.mode = FileDialogs::Mode::Save;
    request.caption = tr("Save Log As");
    request.directory = RecentFiles::lastFolder(RecentFiles::Kind::Log);
    request.defaultSuffix = QStringLiteral("adi");
    request.filter = QStringLiteral("ADIF logs (*.adi *.adif);;All files (*)");
    const QString path = FileDialogs::ask(window(), request);
    if (path.isEmpty())
        return false;
    // QSaveFile writes beside the target and renames over it only when every
    // byte is written: an existing file is replaced whole or not at all.
    QSaveFile file(path);
    bool written = file.open(QIODevice::WriteOnly);
    if (written) {
        // UTC, for example "20240305 140709" for 5 March 2024, 14:07:09.
        const QString timestamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd HHmmss"));
        written = writeLogFile(m_table, QCoreApplication::applicationVersion().toStdString(), timestamp.toStdString(),
                               [&file](std::string_view piece) {
                                   return file.write(piece.data(), qint64(piece.size())) == qint64(piece.size());
                               });
        // After a failed piece commit() is not reached, and the QSaveFile drops its temporary file
        // when it is destroyed.
        written = written && file.commit();
    }
    if (!written) {
        MessageBoxes::show(window(), tr("Cannot save the log to %1: %2").arg(path, file.errorString()), tr("Error"),
                           MessageIcon::Stop);
        return false;
    }
    // Only reached after the commit, so a failed or cancelled save leaves the history modified and
    // the question on closing still comes.
    m_history->setSaved();
    RecentFiles::rememberFolder(RecentFiles::Kind::Log, path);
    emit logSaved(path);
    return true;
}

namespace {

// The name of a command's undo step ("Replace In Column", "Rename Column to CALL").
QString stepText(EditCommand command)
{
    const std::string_view text = commandText(command);
    const QString name = QString::fromLatin1(text.data(), qsizetype(text.size()));
    return isRename(command) ? LogView::tr("Rename Column to %1").arg(name) : name;
}

} // namespace

QMenu *LogView::contextMenu(int row, int column)
{
    const std::vector<MenuItem> items = ::contextMenu(m_table, row, column);
    if (items.empty())
        return nullptr;
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("tableContextMenu"));
    for (const MenuItem &item : items) {
        if (item.separator) {
            menu->addSeparator();
            continue;
        }
        QAction *action = menu->addAction(QString::fromLatin1(item.text.data(), qsizetype(item.text.size())));
        if (!item.icon.empty())
            action->setIcon(Icons::named(std::string(item.icon).c_str()));
        const EditCommand command = item.command;
        connect(action, &QAction::triggered, this, [this, command, row, column] {
            // Runs outside the history, so fitting the columns leaves no undo step.
            if (command == EditCommand::AutosizeColumns) {
                runEditCommand(m_table, command, row, column);
                return;
            }
            m_history->record(stepText(command), [&] { runEditCommand(m_table, command, row, column); });
        });
    }
    return menu;
}

void LogView::showContextMenu(int row, int column, const QPoint &globalPos)
{
    if (m_loading)
        return;
    // exec() returns after the chosen action has been triggered, so the menu can be deleted at the
    // end of this scope.
    std::unique_ptr<QMenu> menu(contextMenu(row, column));
    if (menu)
        menu->exec(globalPos);
}
