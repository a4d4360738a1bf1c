// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/settingsstore.h"

#include "settings/passwordprotection.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QColor toQColor(StoredColor color)
{
    return QColor(int(color & 0xFF), int(color >> 8 & 0xFF), int(color >> 16 & 0xFF));
}

StoredColor fromQColor(const QColor &color)
{
    const QColor rgbColor = color.toRgb();
    return rgb(rgbColor.red(), rgbColor.green(), rgbColor.blue());
}

double logFontPointSize(std::int32_t defaultFontSize)
{
    return 18.0 * double(std::llabs(defaultFontSize)) / 20.0;
}

int dialogFontHeight(std::int32_t defaultFontSize)
{
    // Sizes beyond about 1.65e9 (a damaged store) give a height no int holds;
    // it is held at +-INT32_MAX, so that its absolute value fits as well.
    const double height = -(double(defaultFontSize) * 1.3);
    return int(std::fmax(-double(INT32_MAX), std::fmin(height, double(INT32_MAX))));
}

std::int32_t fontSizeFromDialogHeight(int height)
{
    return std::int32_t(std::fabs(double(height) * 0.7692307692307692));
}

namespace {

constexpr char PasswordName[] = "Password";

bool isPassword(const char *name)
{
    return std::strcmp(name, PasswordName) == 0;
}

bool fitsLimit(const QString &text, int maxLength)
{
    return text.toUtf8().size() <= maxLength;
}

/// Makes the folder and an empty file with mode 0600 when they are missing, and
/// gives an existing file mode 0600: the atomic save keeps the mode it finds.
bool prepareFile(const QString &path)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    struct stat status {};
    const bool ok = ::fstat(fd, &status) == 0
                    && ((status.st_mode & 07777) == 0600 || ::fchmod(fd, 0600) == 0);
    ::close(fd);
    return ok;
}

} // namespace

SettingsStore::SettingsStore() = default;
SettingsStore::SettingsStore(SettingsStore &&) noexcept = default;
SettingsStore &SettingsStore::operator=(SettingsStore &&) noexcept = default;

SettingsStore::~SettingsStore()
{
    close();
}

QString SettingsStore::filePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Tarvik/Tarvik.conf");
}

QString SettingsStore::keyFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Tarvik/password.key");
}

SettingsStore SettingsStore::openExisting()
{
    SettingsStore store;
    const QString path = filePath();
    if (QFileInfo::exists(path) && PasswordProtection::whyUntrusted(path, true).isEmpty())
        store.m_settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
    return store;
}

SettingsStore SettingsStore::openOrCreate()
{
    SettingsStore store;
    const QString path = filePath();
    // A file another user could have written is not taken over: its values
    // (a proxy, say) would be saved again as this user's own.
    if (QFileInfo::exists(path) && !PasswordProtection::whyUntrusted(path, true).isEmpty())
        return store;
    if (prepareFile(path))
        store.m_settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
    return store;
}

QStringList SettingsStore::trustProblems()
{
    QStringList problems;
    const auto check = [&](const QString &path, bool followLinks, const QString &what) {
        const QByteArray name = QFile::encodeName(path);
        struct stat status {};
        if (::lstat(name.constData(), &status) != 0)
            return; // missing: nothing to distrust
        if (const QString why = PasswordProtection::whyUntrusted(path, followLinks); !why.isEmpty())
            problems << QStringLiteral("The %1 %2 is not used: %3.").arg(what, path, why);
    };
    check(filePath(), true, QStringLiteral("settings file"));
    check(keyFilePath(), false, QStringLiteral("password key file"));
    return problems;
}

bool SettingsStore::isOpen() const
{
    return m_settings != nullptr;
}

std::optional<std::int32_t> SettingsStore::readNumber(const char *name) const
{
    if (!m_settings)
        return std::nullopt;
    const QVariant value = m_settings->value(QLatin1String(name));
    bool ok = false;
    qlonglong number = 0;
    switch (value.metaType().id()) {
    case QMetaType::QString:
        number = value.toString().toLongLong(&ok, 10);
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
        number = value.toLongLong(&ok);
        break;
    default:
        break;
    }
    if (!ok || number < INT32_MIN || number > qlonglong(UINT32_MAX))
        return std::nullopt;
    return std::int32_t(std::uint32_t(number));
}

std::optional<StoredColor> SettingsStore::readColor(const char *name) const
{
    const auto number = readNumber(name);
    if (!number)
        return std::nullopt;
    return StoredColor(*number);
}

std::optional<QString> SettingsStore::readText(const char *name, int maxLength) const
{
    if (isPassword(name)) {
        auto password = readPassword();
        if (password && !fitsLimit(*password, maxLength))
            return std::nullopt;
        return password;
    }
    if (!m_settings)
        return std::nullopt;
    const QVariant value = m_settings->value(QLatin1String(name));
    if (value.metaType().id() != QMetaType::QString)
        return std::nullopt;
    QString text = value.toString();
    if (!fitsLimit(text, maxLength))
        return std::nullopt;
    return text;
}

std::optional<QString> SettingsStore::readPassword() const
{
    if (!m_settings)
        return std::nullopt;
    const QVariant value = m_settings->value(QLatin1String(PasswordName));
    std::optional<QString> password;
    switch (value.metaType().id()) {
    case QMetaType::QString: // the plain form of older versions
        password = value.toString();
        break;
    case QMetaType::QByteArray:
        if (auto plain = PasswordProtection::unprotect(value.toByteArray(), keyFilePath(), PasswordProtection::machineId()))
            password = QString::fromUtf8(*plain);
        break;
    default:
        break;
    }
    if (password && !fitsLimit(*password, Setting::Password.maxLength))
        return std::nullopt;
    return password;
}

StoredColor SettingsStore::read(const ColorValue &value) const
{
    return readColor(value.name).value_or(value.readerDefault);
}

std::int32_t SettingsStore::read(const NumberValue &value) const
{
    return readNumber(value.name).value_or(value.readerDefault);
}

QString SettingsStore::read(const TextValue &value) const
{
    return readText(value.name, value.maxLength).value_or(QString::fromUtf8(value.readerDefault));
}

std::optional<QRect> SettingsStore::readWindowRect() const
{
    const auto left = readNumber(Setting::Left);
    const auto top = readNumber(Setting::Top);
    const auto right = readNumber(Setting::Right);
    const auto bottom = readNumber(Setting::Bottom);
    if (!left || !top || !right || !bottom)
        return std::nullopt;
    // A damaged file can hold edges that no QRect of ints can take: their
    // width, height or last pixel would overflow. Such a set counts as absent.
    const std::int64_t width = std::int64_t(*right) - *left;
    const std::int64_t height = std::int64_t(*bottom) - *top;
    if (width < INT32_MIN || width > INT32_MAX || height < INT32_MIN || height > INT32_MAX
        || *right == INT32_MIN || *bottom == INT32_MIN)
        return std::nullopt;
    return QRect(*left, *top, int(width), int(height));
}

void SettingsStore::writeNumber(const char *name, std::int32_t value)
{
    if (m_settings)
        m_settings->setValue(QLatin1String(name), value);
}

void SettingsStore::writeColor(const char *name, StoredColor value)
{
    writeNumber(name, std::int32_t(value));
}

void SettingsStore::writeText(const char *name, const QString &value)
{
    if (isPassword(name))
        writePassword(value);
    else if (m_settings)
        m_settings->setValue(QLatin1String(name), value);
}

void SettingsStore::writePassword(const QString &password)
{
    if (!m_settings)
        return;
    if (const auto sealed = protectPassword(password))
        writeProtectedPassword(*sealed);
    else
        m_failed = true;
}

std::optional<QByteArray> SettingsStore::protectPassword(const QString &password)
{
    QByteArray plain = password.toUtf8();
    auto sealed = PasswordProtection::protect(plain, keyFilePath(), PasswordProtection::machineId());
    plain.fill('\0');
    return sealed;
}

void SettingsStore::writeProtectedPassword(const QByteArray &sealed)
{
    if (m_settings)
        m_settings->setValue(QLatin1String(PasswordName), sealed);
}

void SettingsStore::writeWindowRect(const QRect &rect)
{
    writeNumber(Setting::Left, rect.left());
    writeNumber(Setting::Top, rect.top());
    writeNumber(Setting::Right, rect.left() + rect.width());
    writeNumber(Setting::Bottom, rect.top() + rect.height());
}

void SettingsStore::remove(const char *name)
{
    if (m_settings && m_settings->contains(QLatin1String(name)))
        m_settings->remove(QLatin1String(name));
}

void SettingsStore::removeWindowRect()
{
    for (const char *name : {Setting::Left, Setting::Top, Setting::Right, Setting::Bottom})
        remove(name);
}

bool SettingsStore::close()
{
    if (!m_settings)
        return false;
    m_settings->sync();
    const bool saved = m_settings->status() != QSettings::AccessError && !m_failed;
    m_settings.reset();
    m_failed = false;
    return saved;
}
