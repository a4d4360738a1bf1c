// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QMap>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QSettings;

/// A colour as the settings hold it: 0x00BBGGRR (red in the lowest byte).
using StoredColor = std::uint32_t;

constexpr StoredColor rgb(int red, int green, int blue)
{
    return StoredColor(red & 0xFF) | StoredColor(green & 0xFF) << 8 | StoredColor(blue & 0xFF) << 16;
}

/// A value of the store with its name and both defaults: the one every reader
/// falls back to, and the one the Preferences dialog shows on an empty store.
struct ColorValue {
    const char *name;
    StoredColor readerDefault;
    StoredColor dialogDefault;
};

struct NumberValue {
    const char *name;
    std::int32_t readerDefault;
    std::int32_t dialogDefault;
};

/// `maxLength` is the reader's limit in UTF-8 bytes: a longer stored text is
/// absent for every reader (it would not fit the reader's buffer with its
/// terminator).
struct TextValue {
    const char *name;
    int maxLength;
    const char *readerDefault;
    const char *dialogDefault;
};

/// Every value the program keeps, in the order the Preferences dialog writes
/// them, then the layout values.
namespace Setting {

inline constexpr ColorValue GridBackColor{"GridBackColor", rgb(192, 192, 192), rgb(192, 192, 192)};
inline constexpr ColorValue GridTextColor{"GridTextColor", rgb(0, 0, 150), rgb(0, 0, 150)};
inline constexpr ColorValue RowSelectedColor{"RowSelectedColor", rgb(255, 128, 0), rgb(255, 128, 0)};
inline constexpr ColorValue GridValid{"GridValid", rgb(100, 255, 100), rgb(0, 255, 0)};
inline constexpr ColorValue GridInvalid{"GridInvalid", rgb(255, 0, 0), rgb(255, 0, 0)};
inline constexpr ColorValue GridSucceeded{"GridSucceeded", rgb(200, 255, 200), rgb(200, 255, 200)};
inline constexpr ColorValue GridFailed{"GridFailed", rgb(255, 200, 200), rgb(255, 200, 200)};
inline constexpr ColorValue FullWindow{"FullWindow", rgb(230, 240, 230), rgb(230, 240, 230)};
inline constexpr ColorValue BriefWindow{"BriefWindow", rgb(230, 230, 240), rgb(230, 230, 240)};
/// Text of both log windows.
inline constexpr ColorValue Text{"Text", rgb(0, 0, 100), rgb(0, 0, 150)};

/// Font size of both log windows; see logFontPointSize() and the dialog
/// conversions below. Readers use its absolute value.
inline constexpr NumberValue DefaultFontSize{"DefaultFontSize", 10, 10};
/// Limited to 31 by the 32-byte face-name field of the fonts that use it.
inline constexpr TextValue DefaultFontFace{"DefaultFontFace", 31, "Courier New", "Courier New"};

inline constexpr TextValue Proxy{"Proxy", 255, "", ""};
/// Decimal digits.
inline constexpr TextValue Port{"Port", 19, "", ""};
/// The user's login for the service.
inline constexpr TextValue Callsign{"Callsign", 14, "", ""};
/// Stored protected: every read and write of this name goes to the desktop
/// keyring or decrypts or encrypts; see readPassword() and writePassword().
inline constexpr TextValue Password{"Password", 255, "", ""};
/// Where the password is kept: "keyring" (the desktop keyring, no Password
/// value in the file); absent or "sealed" for the sealed Password value.
inline constexpr const char *PasswordStore = "PasswordStore";
/// 1 = connect through the proxy.
inline constexpr NumberValue UseProxy{"UseProxy", 0, 0};
/// What Send Log does with a row that fails the checks: 0 stops the upload
/// there, 1 marks the row INVALID and goes on.
inline constexpr NumberValue SkipInvalidRows{"SkipInvalidRows", 0, 0};
/// 1 = talk to the service over HTTPS (the library's secure transport).
inline constexpr NumberValue UseSecureConnection{"UseSecureConnection", 0, 0};

/// The main window's normal rectangle, as window edges (Right and Bottom are
/// one past the last pixel). Used only as a set: see readWindowRect().
inline constexpr const char *Left = "Left";
inline constexpr const char *Top = "Top";
inline constexpr const char *Right = "Right";
inline constexpr const char *Bottom = "Bottom";

/// Docked height of the brief log bar; a stored value below
/// BriefBarMinimumHeight is raised to it.
inline constexpr NumberValue BriefBarHeight{"BBarCY", 120, 120};
inline constexpr std::int32_t BriefBarMinimumHeight = 32;
/// Width of the navigation bar, used as stored.
inline constexpr NumberValue NavigationBarWidth{"OutBarCX", 200, 200};

} // namespace Setting

/// Point size of the log windows' font: 18 twentieths of a point per unit of
/// |DefaultFontSize|, so the default 10 gives 9 points.
double logFontPointSize(std::int32_t defaultFontSize);
/// The Preferences dialog's font height (negative: a character height in
/// pixels): -(size x 1.3) truncated toward zero; 10 gives -13.
int dialogFontHeight(std::int32_t defaultFontSize);
/// The size the Preferences dialog stores for a chosen font height:
/// |height x 0.7692307692307692| truncated toward zero; -13 gives 10, -16 gives 12.
std::int32_t fontSizeFromDialogHeight(int height);

/**
 * The per-user settings: one INI file, Tarvik/Tarvik.conf under the user's
 * configuration folder (XDG_CONFIG_HOME, else ~/.config). The file exists
 * once the first writer has run.
 *
 * Nothing is cached between stores: each reader opens a store, reads what it
 * needs into its own members with its own defaults, and closes it; writers do
 * the same. A value that is absent, of the wrong type, an unreadable number or
 * a text longer than its reader's limit is absent for that reader and never
 * stops the others. Readers report nothing.
 *
 * The file is written atomically (a crash during a save leaves the old file)
 * with mode 0600. Use on the user-interface thread only.
 *
 *     // a reader
 *     SettingsStore store = SettingsStore::openExisting();
 *     m_validColor = store.read(Setting::GridValid);
 *     m_login = store.read(Setting::Callsign);
 *
 *     // a writer that tells the user when saving failed
 *     SettingsStore store = SettingsStore::openOrCreate();
 *     store.writeColor(Setting::GridValid.name, color);
 *     if (!store.close()) ...
 */
class SettingsStore {
public:
    /// Opens the store only when it exists; never creates it. A store that
    /// does not exist reads as empty and ignores writes and deletions.
    static SettingsStore openExisting();
    /// Opens the store, creating it (and its folder) when needed. isOpen() is
    /// false when it could be neither opened nor created.
    static SettingsStore openOrCreate();

    SettingsStore(SettingsStore &&) noexcept;
    SettingsStore &operator=(SettingsStore &&) noexcept;
    /// Closes the store, saving what was written; the result is not reported.
    ~SettingsStore();

    bool isOpen() const;

    /// A 32-bit number, taken as stored (signed view); absent unless it is a
    /// decimal integer that fits 32 bits, signed or unsigned.
    std::optional<std::int32_t> readNumber(const char *name) const;
    /// The same number, as a colour.
    std::optional<StoredColor> readColor(const char *name) const;
    /// A text of at most `maxLength` UTF-8 bytes. "Password" reads as
    /// readPassword() does.
    std::optional<QString> readText(const char *name, int maxLength) const;
    /// The password in clear. With PasswordStore=keyring it is read from the
    /// desktop keyring under keyringEntryName() of the stored Callsign, waiting
    /// at most the keyring's bound (5 s); absent when the keyring holds no such
    /// entry or is not available (which is told once, see setKeyringNotice()).
    /// Otherwise it is decrypted from its sealed form, or a plain text left by
    /// an older version, and absent when it cannot be decrypted (another user's
    /// or another machine's, or damaged). Absent too when it is too long.
    /// Wipe the result after use where it matters.
    std::optional<QString> readPassword() const;
    /// True when the password is kept in the desktop keyring (PasswordStore).
    bool passwordInKeyring() const;

    /// The value, or its readers' default.
    StoredColor read(const ColorValue &value) const;
    std::int32_t read(const NumberValue &value) const;
    QString read(const TextValue &value) const;

    /// The four window edges, only when all four are present.
    std::optional<QRect> readWindowRect() const;

    void writeNumber(const char *name, std::int32_t value);
    void writeColor(const char *name, StoredColor value);
    /// "Password" is written as writePassword() does.
    void writeText(const char *name, const QString &value);
    /// Stores the password for the login in the stored Callsign (write the
    /// Callsign first). When the desktop keyring confirms the write, the file
    /// keeps only PasswordStore=keyring and loses any sealed or plain Password;
    /// an entry kept for the previous login is removed. When no keyring is
    /// available the password is sealed for this user on this machine as
    /// before, PasswordStore is removed, and that is told once (see
    /// setKeyringNotice()). The clear text never reaches the file.
    ///
    /// An empty password removes the login: the keyring entry (when the
    /// password was kept there) and PasswordStore go, and the file holds the
    /// sealed empty Password.
    /// Fails the store (close() returns false) when the sealing key cannot be
    /// made or a keyring entry could not be removed; what was written before
    /// still reaches the file. A save that must be all or nothing seals the
    /// password first with protectPassword() and passes it to the overload.
    void writePassword(const QString &password);
    /// The same with the sealed form made beforehand, used when no keyring
    /// takes the password; the sealing cannot fail here.
    void writePassword(const QString &password, const QByteArray &sealed);
    /// The password in the protected form writePassword() stores; absent when
    /// the key can be neither read nor made.
    static std::optional<QByteArray> protectPassword(const QString &password);
    /// Writes Left, Top, Right, Bottom, in that order.
    void writeWindowRect(const QRect &rect);

    /// Deletes a value; nothing happens when the store or the value is absent.
    void remove(const char *name);
    /// Deletes the four window edges.
    void removeWindowRect();

    /// Saves and closes. True when the store was open and everything written
    /// or deleted since opening reached the file (a store with nothing to save
    /// is true when open). Every later call reads empty and writes nothing.
    bool close();

    /**
     * A store over the text of a settings file, without the file: it reads
     * what a store of a file with this text would read, and takes writes and
     * deletions in memory; text() gives the text a save would write. The same
     * reading and writing code serves the file.
     */
    static SettingsStore fromText(QByteArrayView text);
    /// The settings file's text holding every value as the store has it now
    /// (what was written included); empty when the store is not open.
    QByteArray text() const;

    /// Where the settings file lives now (follows XDG_CONFIG_HOME).
    static QString filePath();

    /**
     * Why the settings file or the key file is not used, one sentence each;
     * empty when both can be trusted or are missing. Either is trusted only
     * as a regular file owned by this user and not writable by the group or
     * others (as ssh treats its files); the key file also not as a symbolic
     * link. An untrusted settings file reads as absent and is never written;
     * an untrusted key file opens no password. Say it once at start.
     */
    static QStringList trustProblems();
    /// Where the key that protects the password lives now (follows
    /// XDG_DATA_HOME): Tarvik/password.key, mode 0600.
    static QString keyFilePath();
    /// The desktop keyring's name for a login's password:
    /// "Kardo password for N0CALL".
    static QString keyringEntryName(const QString &login);

    /// Called once per process, with a sentence for the user, the first time
    /// the desktop keyring is found not available: where the password is
    /// kept instead, or that the one kept there cannot be read now. Without a
    /// notice the sentence goes to the Qt warning log. Setting a notice starts
    /// the once over.
    static void setKeyringNotice(std::function<void(const QString &)> notice);

private:
    SettingsStore();

    QVariant storedValue(const char *name) const;
    void storeValue(const char *name, const QVariant &value);
    QString storedLogin() const;
    void storePassword(const QString &password, std::optional<QByteArray> sealed);

    std::unique_ptr<QSettings> m_settings;
    /// The values of a store made by fromText(), in place of the file.
    std::optional<QMap<QString, QVariant>> m_values;
    bool m_failed = false;
    /// The Callsign as it was before this store first wrote it.
    std::optional<QString> m_loginBefore;
};
