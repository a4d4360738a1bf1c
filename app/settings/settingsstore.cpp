// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/settingsstore.h"

#include "settings/passwordprotection.h"
#include "settings/settingsformat.h"
#include "settings/secretvault.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QtGlobal>

#include <sodium.h>

#include <cmath>
#include <utility>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Turns typed settings calls into lookups and writes on one of two backings: a QSettings over the
// file, or the map m_values in memory; a store with neither counts as closed. Typed reads and
// writes go through storedValue() and storeValue(), while the password takes its own path, to the
// desktop keyring first and else to a sealed value among the settings. The stored Callsign names
// the keyring entry, so it has to be written before the password. Problems met while storing a
// password collect in m_failed and come out of close(). The free functions at the start convert
// between the stored font size, points and dialog heights.
double logFontPointSize(std::int32_t defaultFontSize)
{
    // The absolute value is taken in 64 bits because that of INT32_MIN does not fit in 32. Both 10
    // and -10 give 18 x 10 / 20 = 9 points.
    return 18.0 * double(std::llabs(defaultFontSize)) / 20.0;
}

int dialogFontHeight(std::int32_t defaultFontSize)
{
    // Sizes beyond about 1.65e9 (a damaged store) give a height no int holds;
    // it is held at +-INT32_MAX, so that its absolute value fits as well.
    const double height = -(double(defaultFontSize) * 1.3);
    // The clamp comes before the cast, since converting a double outside int's range is undefined.
    // The cast drops the fraction: 11 gives -14.3 and so -14.
    return int(std::fmax(-double(INT32_MAX), std::fmin(height, double(INT32_MAX))));
}

std::int32_t fontSizeFromDialogHeight(int height)
{
    // The factor is below 1, so the result fits for every int, INT32_MIN included. A height of -16
    // gives 12.3, stored as 12.
    return std::int32_t(std::fabs(double(height) * 0.7692307692307692));
}

namespace {

constexpr char PasswordName[] = "Password";
constexpr char CallsignName[] = "Callsign";
constexpr char KeyringStore[] = "keyring";

std::function<void(const QString &)> &keyringNotice()
{
    static std::function<void(const QString &)> notice;
    return notice;
}

bool g_keyringTold = false;

/// Tells the user, once per process, that the desktop keyring was not there.
void tellKeyringUnavailable(const QString &sentence)
{
    // The flag is set before the sentence goes out, so a notice that itself touches the store
    // cannot start a second one. Reading and storing share the flag: whichever meets the missing
    // keyring first silences the other.
    if (std::exchange(g_keyringTold, true))
        return;
    if (keyringNotice())
        keyringNotice()(sentence);
    else
        qWarning("%s", qUtf8Printable(sentence));
}

void wipe(QByteArray &bytes)
{
    // Calling data() on shared bytes would first make a private copy and zero only that, so the
    // buffer is zeroed only when this array is its sole holder.
    if (!bytes.isEmpty() && bytes.isDetached())
        sodium_memzero(bytes.data(), size_t(bytes.size()));
    bytes = QByteArray();
}

bool isPassword(const char *name)
{
    return std::strcmp(name, PasswordName) == 0;
}

bool fitsLimit(const QString &text, int maxLength)
{
    // The limit counts UTF-8 bytes, not characters: a letter such as "é" takes two, so a limit of
    // 14 holds only seven of them.
    return text.toUtf8().size() <= maxLength;
}

/// Makes the folder and an empty file with mode 0600 when they are missing, and
/// gives an existing file mode 0600: the atomic save keeps the mode it finds.
bool prepareFile(const QString &path)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    const QByteArray name = QFile::encodeName(path);
    // There is no O_TRUNC, so an existing file keeps its contents. The mode given here applies
    // only to a newly made file.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    struct stat status {};
    // Checking and changing the mode through the descriptor keeps both on the file just opened,
    // even if the path is replaced meanwhile. The mask 07777 takes in the set-id and sticky bits,
    // so 04600 is reset to 0600 too.
    const bool ok = ::fstat(fd, &status) == 0
                    && ((status.st_mode & 07777) == 0600 || ::fchmod(fd, 0600) == 0);
    ::close(fd);
    return ok;
}

} // namespace

// The special members are defined here because the header only forward-declares QSettings, and
// destroying a unique_ptr to it needs the complete type.
SettingsStore::SettingsStore() = default;
SettingsStore::SettingsStore(SettingsStore &&) noexcept = default;
SettingsStore &SettingsStore::operator=(SettingsStore &&) noexcept = default;

SettingsStore::~SettingsStore()
{
    // A moved-from store has lost its QSettings, so closing it saves nothing a second time.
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

QString SettingsStore::keyringEntryName(const QString &login)
{
    return QStringLiteral("Kardo password for ") + login;
}

void SettingsStore::setKeyringNotice(std::function<void(const QString &)> notice)
{
    keyringNotice() = std::move(notice);
    g_keyringTold = false;
}

SettingsStore SettingsStore::openExisting()
{
    SettingsStore store;
    const QString path = filePath();
    if (QFileInfo::exists(path) && PasswordProtection::whyUntrusted(path, true).isEmpty())
        store.m_settings = std::make_unique<QSettings>(path, settingsformat::format());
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
    // This has to follow the trust check: prepareFile() sets mode 0600 and would wipe out the
    // group or other write bits that the check looks for.
    if (prepareFile(path))
        store.m_settings = std::make_unique<QSettings>(path, settingsformat::format());
    return store;
}

QStringList SettingsStore::trustProblems()
{
    QStringList problems;
    const auto check = [&](const QString &path, bool followLinks, const QString &what) {
        const QByteArray name = QFile::encodeName(path);
        struct stat status {};
        // lstat() looks at the link itself, so a symbolic link whose target is gone still counts
        // as present and is judged below.
        if (::lstat(name.constData(), &status) != 0)
            return; // missing: nothing to distrust
        // The three texts go into one arg() call, which fills all places in a single pass; a "%1"
        // inside a path therefore stays as it is.
        if (const QString why = PasswordProtection::whyUntrusted(path, followLinks); !why.isEmpty())
            problems << QStringLiteral("The %1 %2 is not used: %3.").arg(what, path, why);
    };
    check(filePath(), true, QStringLiteral("settings file"));
    check(keyFilePath(), false, QStringLiteral("password key file"));
    return problems;
}

SettingsStore SettingsStore::fromText(QByteArrayView text)
{
    SettingsStore store;
    store.m_values = settingsformat::parse(text);
    return store;
}

QByteArray SettingsStore::text() const
{
    if (m_values)
        return settingsformat::serialize(*m_values);
    QSettings::SettingsMap values;
    if (m_settings) {
        for (const QString &key : m_settings->allKeys())
            values.insert(key, m_settings->value(key));
    }
    return settingsformat::serialize(values);
}

bool SettingsStore::isOpen() const
{
    return m_settings != nullptr || m_values.has_value();
}

QVariant SettingsStore::storedValue(const char *name) const
{
    // A missing key gives an invalid QVariant, which matches none of the types the readers accept
    // and so ends up as absent.
    if (m_values)
        return m_values->value(QLatin1String(name));
    return m_settings ? m_settings->value(QLatin1String(name)) : QVariant();
}

void SettingsStore::storeValue(const char *name, const QVariant &value)
{
    if (m_values)
        m_values->insert(QLatin1String(name), value);
    else if (m_settings)
        m_settings->setValue(QLatin1String(name), value);
}

std::optional<std::int32_t> SettingsStore::readNumber(const char *name) const
{
    if (!isOpen())
        return std::nullopt;
    const QVariant value = storedValue(name);
    bool ok = false;
    qlonglong number = 0;
    // Numbers read from the file arrive as text, while one written earlier through this same store
    // may still be an Int. Other types, such as a list or a byte array, leave ok false.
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
    // The accepted range joins the signed and unsigned 32-bit ranges, -2147483648 to 4294967295.
    if (!ok || number < INT32_MIN || number > qlonglong(UINT32_MAX))
        return std::nullopt;
    // Going through uint32 keeps the low 32 bits: "4294967295" and "-1" both read as -1, which
    // readColor() turns into 0xFFFFFFFF.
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
        // readPassword() has already applied the password's own limit; this applies the caller's,
        // which matters when it is smaller.
        if (password && !fitsLimit(*password, maxLength))
            return std::nullopt;
        return password;
    }
    if (!isOpen())
        return std::nullopt;
    const QVariant value = storedValue(name);
    // The type must match exactly, with no conversion: a text that was parsed as a comma-separated
    // list is absent, not joined again.
    if (value.metaType().id() != QMetaType::QString)
        return std::nullopt;
    QString text = value.toString();
    if (!fitsLimit(text, maxLength))
        return std::nullopt;
    return text;
}

std::optional<QString> SettingsStore::readPassword() const
{
    if (!isOpen())
        return std::nullopt;
    std::optional<QString> password;
    // PasswordStore alone picks the source. When the keyring fails, a Password value in the
    // settings is not tried instead.
    if (passwordInKeyring()) {
        QByteArray secret;
        switch (passwordVault().read(keyringEntryName(storedLogin()), secret)) {
        case SecretVault::Outcome::Done:
            password = QString::fromUtf8(secret);
            break;
        // A missing entry is an ordinary absent password and is not reported; only an unavailable
        // keyring is.
        case SecretVault::Outcome::NotFound:
            break;
        case SecretVault::Outcome::Unavailable:
            tellKeyringUnavailable(QStringLiteral("The desktop keyring (Secret Service) is not available: the Kardo "
                                                  "password saved there cannot be read until it is."));
            break;
        }
        // The decoded QString holds its own copy, so the raw bytes can be wiped whatever the
        // outcome was.
        wipe(secret);
    } else {
        const QVariant value = storedValue(PasswordName);
        switch (value.metaType().id()) {
        case QMetaType::QString: // the plain form of older versions
            password = value.toString();
            break;
        case QMetaType::QByteArray:
            if (auto plain = PasswordProtection::unprotect(value.toByteArray(), keyFilePath(), PasswordProtection::machineId())) {
                password = QString::fromUtf8(*plain);
                wipe(*plain);
            }
            break;
        default:
            break;
        }
    }
    if (password && !fitsLimit(*password, Setting::Password.maxLength))
        return std::nullopt;
    return password;
}

bool SettingsStore::passwordInKeyring() const
{
    if (!isOpen())
        return false;
    const QVariant value = storedValue(Setting::PasswordStore);
    // Only the exact text "keyring" counts; "sealed", an absent value or any other text leads to
    // the Password value.
    return value.metaType().id() == QMetaType::QString && value.toString() == QLatin1String(KeyringStore);
}

QString SettingsStore::storedLogin() const
{
    if (!isOpen())
        return {};
    const QVariant value = storedValue(CallsignName);
    // The 14-byte limit of Setting::Callsign is not applied here, so a longer stored login still
    // names its own keyring entry. A missing or non-text value gives an empty login.
    return value.metaType().id() == QMetaType::QString ? value.toString() : QString();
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
    // Subtracting in 64 bits cannot overflow, so the range test sees the true size. An edge of
    // INT32_MIN is refused separately because the last pixel lies one before it.
    const std::int64_t height = std::int64_t(*bottom) - *top;
    if (width < INT32_MIN || width > INT32_MAX || height < INT32_MIN || height > INT32_MAX
        || *right == INT32_MIN || *bottom == INT32_MIN)
        return std::nullopt;
    // Edges 10 and 110 give a width of 100, and QRect::right() is then 109.
    return QRect(*left, *top, int(width), int(height));
}

void SettingsStore::writeNumber(const char *name, std::int32_t value)
{
    storeValue(name, value);
}

void SettingsStore::writeColor(const char *name, StoredColor value)
{
    // The cast keeps the bit pattern: 0xFFFFFFFF is stored as -1, and readColor() turns it back.
    writeNumber(name, std::int32_t(value));
}

void SettingsStore::writeText(const char *name, const QString &value)
{
    if (isPassword(name)) {
        writePassword(value);
        return;
    }
    if (!isOpen())
        return;
    // Only the first write records the old login. After AB1, CD2, EF3 in one store it is still
    // AB1, the name under which storePassword() looks for the earlier keyring entry.
    if (std::strcmp(name, CallsignName) == 0 && !m_loginBefore)
        m_loginBefore = storedLogin();
    storeValue(name, value);
}

void SettingsStore::writePassword(const QString &password)
{
    if (!isOpen())
        return;
    storePassword(password, std::nullopt);
}

void SettingsStore::writePassword(const QString &password, const QByteArray &sealed)
{
    if (isOpen())
        storePassword(password, sealed);
}

std::optional<QByteArray> SettingsStore::protectPassword(const QString &password)
{
    QByteArray plain = password.toUtf8();
    auto sealed = PasswordProtection::protect(plain, keyFilePath(), PasswordProtection::machineId());
    // The clear bytes are wiped whether or not sealing succeeded.
    wipe(plain);
    return sealed;
}

// Tries the keyring first and falls back to the sealed form on any outcome but Done. Without a
// ready-made sealed value it is made only when the fallback needs it.
void SettingsStore::storePassword(const QString &password, std::optional<QByteArray> sealed)
{
    const QString login = storedLogin();
    const QString before = m_loginBefore.value_or(login);
    // Read before anything below changes PasswordStore, as it tells whether the earlier password
    // has a keyring entry to remove.
    const bool wasInKeyring = passwordInKeyring();
    SecretVault &vault = passwordVault();

    // An empty password removes the login: its keyring entry goes, and the
    // file keeps the sealed empty value it always had.
    const bool removing = password.isEmpty();
    if (removing && wasInKeyring) {
        // After a change of login both names are removed, otherwise just the one. A failed removal
        // marks the store as failed but does not stop the rest.
        for (const QString &gone : before == login ? QStringList{login} : QStringList{before, login}) {
            if (vault.remove(keyringEntryName(gone)) != SecretVault::Outcome::Done)
                m_failed = true;
        }
    }

    QByteArray plain = password.toUtf8();
    if (!removing && vault.write(keyringEntryName(login), plain) == SecretVault::Outcome::Done) {
        wipe(plain);
        // The keyring holds it now: only then does the file lose its copy.
        storeValue(Setting::PasswordStore, QString::fromLatin1(KeyringStore));
        remove(PasswordName);
        if (wasInKeyring && before != login)
            vault.remove(keyringEntryName(before)); // a stale entry is no fault of this save
        // The entry now belongs to this login, so a further change of Callsign in the same store
        // will remove this one rather than the earlier one.
        m_loginBefore = login;
        return;
    }

    wipe(plain);
    if (!sealed)
        sealed = protectPassword(password);
    // Nothing has been stored yet at this point, so a failed sealing leaves Password and
    // PasswordStore as they were.
    if (!sealed) {
        m_failed = true;
        return;
    }
    storeValue(PasswordName, *sealed);
    // If PasswordStore stayed at "keyring", readPassword() would go on asking the keyring and
    // ignore the sealed value just stored.
    remove(Setting::PasswordStore);
    if (!removing)
        tellKeyringUnavailable(QStringLiteral("The desktop keyring (Secret Service) is not available: the Kardo password is "
                                          "kept sealed in %1 instead, with its key in %2.")
                               .arg(QDir::toNativeSeparators(filePath()), QDir::toNativeSeparators(keyFilePath())));
}

void SettingsStore::writeWindowRect(const QRect &rect)
{
    writeNumber(Setting::Left, rect.left());
    writeNumber(Setting::Top, rect.top());
    // QRect::right() is left + width - 1, so the edge is computed from the width to stay one past
    // the last pixel, as readWindowRect() expects.
    writeNumber(Setting::Right, rect.left() + rect.width());
    writeNumber(Setting::Bottom, rect.top() + rect.height());
}

void SettingsStore::remove(const char *name)
{
    if (m_values)
        m_values->remove(QLatin1String(name));
    else if (m_settings && m_settings->contains(QLatin1String(name)))
        m_settings->remove(QLatin1String(name));
}

void SettingsStore::removeWindowRect()
{
    for (const char *name : {Setting::Left, Setting::Top, Setting::Right, Setting::Bottom})
        remove(name);
}

bool SettingsStore::close()
{
    // A store in memory has no file to save, so its result depends on m_failed alone.
    if (m_values) {
        m_values.reset();
        return !std::exchange(m_failed, false);
    }
    if (!isOpen())
        return false;
    // sync() writes pending changes now, so that the status read next covers this save.
    m_settings->sync();
    // Only AccessError counts as a failed save; a format error, which concerns the text that was
    // read, does not.
    const bool saved = m_settings->status() != QSettings::AccessError && !m_failed;
    m_settings.reset();
    m_failed = false;
    return saved;
}
