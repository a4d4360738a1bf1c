// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

/// Points XDG_CONFIG_HOME and XDG_DATA_HOME at fresh empty folders for its
/// lifetime, so that every test starts from an empty store and a missing key.
class TemporaryLocations {
public:
    TemporaryLocations()
        : m_oldConfig(qgetenv("XDG_CONFIG_HOME")), m_oldData(qgetenv("XDG_DATA_HOME")),
          m_hadConfig(qEnvironmentVariableIsSet("XDG_CONFIG_HOME")), m_hadData(qEnvironmentVariableIsSet("XDG_DATA_HOME"))
    {
        setConfigHome(m_root.path() + QStringLiteral("/config"));
        setDataHome(m_root.path() + QStringLiteral("/data"));
    }

    ~TemporaryLocations()
    {
        restore("XDG_CONFIG_HOME", m_hadConfig, m_oldConfig);
        restore("XDG_DATA_HOME", m_hadData, m_oldData);
    }

    bool isValid() const { return m_root.isValid(); }
    QString root() const { return m_root.path(); }
    /// A file or folder of that name in the temporary folder, beside the two locations.
    QString path(const QString &name) const { return m_root.filePath(name); }

    void setConfigHome(const QString &path) { qputenv("XDG_CONFIG_HOME", QFile::encodeName(path)); }
    void setDataHome(const QString &path) { qputenv("XDG_DATA_HOME", QFile::encodeName(path)); }

private:
    static void restore(const char *name, bool had, const QByteArray &value)
    {
        if (had)
            qputenv(name, value);
        else
            qunsetenv(name);
    }

    QTemporaryDir m_root;
    QByteArray m_oldConfig;
    QByteArray m_oldData;
    bool m_hadConfig;
    bool m_hadData;
};
