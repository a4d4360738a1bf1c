/*
 * Shows either the full log or the table's grid, and loads log files on a worker thread. openLog()
 * has the worker fill a separate table, so the shown one stays usable meanwhile; completeLoad()
 * then joins the worker, swaps the tables and shows the messages. It is reached through the event
 * loop, or directly from finishLoading(), which waits. While m_loading is set, further loads and
 * checks are ignored.
 */
#include "logview.h"

#include "adifreader.h"
#include "logchecker.h"
#include "loggrid.h"
#include "messageboxes.h"
#include "responselog.h"
#include "settingsstore.h"

#include <QFile>
#include <QStackedLayout>

// What one load works on. The worker writes here, and the view reads the results only after
// joining it.
struct CLogView::Loading {
    LogTable table;
    RecordingMessageSink messages;
    OpenLogOutcome outcome = OpenLogOutcome::FileError;
    std::thread worker;
};

CLogView::CLogView(QWidget *parent)
    : QFrame(parent),
      m_stack(new QStackedLayout(this)),
      m_fullLog(new ResponseLog(Setting::FullWindow.name, QColor(230, 240, 230), this)),
      m_model(std::make_unique<LogTableModel>(m_table)),
      m_grid(new LogGrid(m_model.get(), this))
{
    setObjectName(QStringLiteral("logView"));
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    m_fullLog->setObjectName(QStringLiteral("fullLog"));
    m_fullLog->setFrameShape(QFrame::NoFrame);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(m_fullLog);
    m_stack->addWidget(m_grid);
    m_stack->setCurrentWidget(m_fullLog);
    setFocusProxy(m_fullLog);
    loadViewSettings();
}

CLogView::~CLogView()
{
    // The worker uses both this view and the Loading, and destroying a joinable std::thread would
    // terminate the program.
    if (m_loading && m_loading->worker.joinable())
        m_loading->worker.join();
    // The model is a member and goes before the child widgets do, so the grid must let go of it
    // first.
    m_grid->setModel(nullptr);
}

void CLogView::showTable(bool show)
{
    QWidget *shown = show ? static_cast<QWidget *>(m_grid) : m_fullLog;
    m_stack->setCurrentWidget(shown);
    shown->update();
}

bool CLogView::isTableShown() const
{
    return m_stack->currentWidget() == m_grid;
}

void CLogView::loadViewSettings()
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

    // Colours absent from the settings keep the GridColors defaults.
    GridColors colors;
    // Cleared first, so that a login no longer stored does not linger from the previous read.
    m_loginCallsign.clear();
    m_loginPassword.clear();
    {
        const SettingsStore store = SettingsStore::openExisting();
        for (const ColorSetting &setting : colorSettings)
            if (auto color = store.readColor(setting.value.name))
                colors.*setting.member = toQColor(*color);
        m_fullLog->loadAppearance(store);
        if (auto callsign = store.readText(Setting::Callsign.name, Setting::Callsign.maxLength))
            m_loginCallsign = *callsign;
        if (auto password = store.readPassword())
            m_loginPassword = *password;
    }
    m_model->setColors(colors);
    m_grid->applyColors();
}

void CLogView::openLog(const QString &path)
{
    if (m_loading)
        return;
    m_loading = std::make_unique<Loading>();
    // A read that fails to open the file keeps the flag the shown table had.
    m_loading->table.setLogOpen(m_table.isLogOpen());
    emit loadingChanged(true);

    // The worker gets the plain pointer because completeLoad() moves m_loading away; the object
    // itself stays where it is.
    Loading *loading = m_loading.get();
    const std::string file = QFile::encodeName(path).toStdString();
    loading->worker = std::thread([this, loading, file] {
        loading->outcome = ::openLog(loading->table, file, loading->messages);
        // Queued, so that completeLoad() runs on the view's thread and not on the worker.
        QMetaObject::invokeMethod(this, &CLogView::completeLoad, Qt::QueuedConnection);
    });
}

void CLogView::finishLoading()
{
    if (m_loading)
        completeLoad();
}

void CLogView::completeLoad()
{
    // When finishLoading() has already completed the load, the worker's queued call still arrives
    // and may find nothing left to do.
    if (!m_loading)
        return;
    // Emptying m_loading here lets slots of the signals below start another load.
    std::unique_ptr<Loading> loading = std::move(m_loading);
    loading->worker.join();
    m_table.swapContents(loading->table);
    if (loading->outcome == OpenLogOutcome::Loaded)
        m_grid->autoSizeColumns();
    // Taken out before the Loading is destroyed, and shown once the new table is in place.
    const std::vector<UserMessage> messages = std::move(loading->messages.messages);
    loading.reset();
    emit loadingChanged(false);

    MessageBoxes::Sink boxes(window());
    for (const UserMessage &message : messages)
        boxes.show(message);
    emit logLoaded();
}

void CLogView::checkLog()
{
    // The table is about to be replaced, so a check now would be spent on the old contents.
    if (m_loading)
        return;
    MessageBoxes::Sink boxes(window());
    ::checkLog(m_table, boxes);
}
