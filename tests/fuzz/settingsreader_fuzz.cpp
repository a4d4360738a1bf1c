// SPDX-License-Identifier: GPL-3.0-or-later
// The settings store on a damaged settings file: the input is the whole file's
// text, read from memory by the code that reads the file. Every reader's
// values are read and turned into what the program makes of them; each must
// be absent or within its limits. Then the writes the main window makes at
// every close must reach the text a save writes despite the damage, or be
// reported as failed.
#include "fuzzcheck.h"
#include "settings/settingsstore.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDir>
#include <QFileInfo>
#include <QRect>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

void readEveryValue(const SettingsStore &store)
{
    FUZZ_CHECK(store.isOpen());
    for (const ColorValue &value : {Setting::GridBackColor, Setting::GridTextColor, Setting::RowSelectedColor,
                                    Setting::GridValid, Setting::GridInvalid, Setting::GridSucceeded,
                                    Setting::GridFailed, Setting::FullWindow, Setting::BriefWindow, Setting::Text})
        (void)store.read(value);
    for (const TextValue &value : {Setting::DefaultFontFace, Setting::Proxy, Setting::Port, Setting::Callsign,
                                   Setting::Password}) {
        const QString text = store.read(value);
        FUZZ_CHECK(text.toUtf8().size() <= value.maxLength);
    }
    const std::int32_t fontSize = store.read(Setting::DefaultFontSize);
    const double points = logFontPointSize(fontSize);
    FUZZ_CHECK(points >= 0);
    (void)fontSizeFromDialogHeight(dialogFontHeight(fontSize));
    (void)std::max(store.read(Setting::BriefBarHeight), Setting::BriefBarMinimumHeight);
    (void)store.read(Setting::NavigationBarWidth);
    (void)store.read(Setting::UseProxy);
    if (const std::optional<QRect> rect = store.readWindowRect())
        (void)rect->isValid();
}

char root[] = "/tmp/tarvik-fuzz-settings-XXXXXX";

void removeRoot()
{
    QDir(QString::fromLocal8Bit(root)).removeRecursively();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FUZZ_CHECK(::mkdtemp(root) != nullptr);
    std::atexit(removeRoot);
    const std::string base(root);
    ::setenv("XDG_CONFIG_HOME", (base + "/config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (base + "/data").c_str(), 1);
    FUZZ_CHECK(QDir().mkpath(QFileInfo(SettingsStore::filePath()).absolutePath()));
    // A key, so that a sealed password in the input reaches the decryption.
    SettingsStore store = SettingsStore::openOrCreate();
    store.writePassword(QStringLiteral("password"));
    FUZZ_CHECK(store.close());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView text(reinterpret_cast<const char *>(data), qsizetype(size));
    readEveryValue(SettingsStore::fromText(text));

    QByteArray saved;
    {
        SettingsStore store = SettingsStore::fromText(text);
        FUZZ_CHECK(store.isOpen());
        store.writeNumber(Setting::BriefBarHeight.name, 157);
        store.writeNumber(Setting::NavigationBarWidth.name, 211);
        saved = store.text();
        if (!store.close())
            return 0;
    }
    SettingsStore store = SettingsStore::fromText(saved);
    FUZZ_CHECK(store.read(Setting::BriefBarHeight) == 157);
    FUZZ_CHECK(store.read(Setting::NavigationBarWidth) == 211);
    return 0;
}
