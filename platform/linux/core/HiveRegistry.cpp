// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/core/HiveRegistry.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <system_error>
#include <thread>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString userRootName = QStringLiteral("HKEY_CURRENT_USER");
const QString machineRootName = QStringLiteral("HKEY_LOCAL_MACHINE");
const QString classesKey = QStringLiteral("Software\\Classes");

// "a\b\" and "\a\b" name the key a\b; empty parts and control characters name none.
std::optional<QString> normalisedKey(const QString& key)
{
    QString k = key;
    while (k.startsWith(u'\\')) k.remove(0, 1);
    while (k.endsWith(u'\\')) k.chop(1);
    if (k.isEmpty()) return k;
    if (k.count(u'\\') >= Hive::maxDepth) return std::nullopt;
    for (const QString& part : k.split(u'\\'))
        if (part.isEmpty()) return std::nullopt;
    for (QChar c : k)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) return std::nullopt;
    return k;
}

bool validName(const QString& name)
{
    for (QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) return false;
    return true;
}

QString dirFromEnv(const char* var, const QString& fallback)
{
    const QString v = qEnvironmentVariable(var);
    return v.isEmpty() ? fallback : v;
}

// Closes and unlocks the lock file on every way out. A writer that holds the lock
// longer than the wait (stopped, hung) makes this write fail rather than freeze us.
// The wait blocks in a helper thread, so that it is woken the moment the lock is free
// (polling would starve behind a busy writer); a wait given up on lets go of the lock as
// soon as it gets it. While one such wait is still pending, further writes fail at once.
class HiveLock {
public:
    HiveLock(const QString& path, int waitMs, const std::shared_ptr<std::atomic<int>>& pending)
    {
        const QByteArray p = QFile::encodeName(path);
        m_fd = ::open(p.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (m_fd < 0) return;
        if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) return;
        if ((errno != EWOULDBLOCK && errno != EINTR) || *pending > 0 || !waitFor(waitMs, pending)) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~HiveLock()
    {
        if (m_fd >= 0) {
            ::flock(m_fd, LOCK_UN);
            ::close(m_fd);
        }
    }
    HiveLock(const HiveLock&) = delete;
    HiveLock& operator=(const HiveLock&) = delete;
    bool held() const { return m_fd >= 0; }

private:
    struct Wait {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        bool locked = false;
        bool abandoned = false;
    };

    bool waitFor(int waitMs, const std::shared_ptr<std::atomic<int>>& pending)
    {
        // The same open file: a lock taken through the copy is ours.
        const int copy = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
        if (copy < 0) return false;
        auto wait = std::make_shared<Wait>();
        ++*pending;
        try {
            std::thread([wait, copy, pending] {
                int r;
                do { r = ::flock(copy, LOCK_EX); } while (r != 0 && errno == EINTR);
                std::lock_guard guard(wait->mutex);
                if (wait->abandoned && r == 0) ::flock(copy, LOCK_UN);
                ::close(copy);
                wait->finished = true;
                wait->locked = r == 0;
                --*pending;
                wait->done.notify_all();
            }).detach();
        } catch (const std::system_error&) {
            --*pending;
            ::close(copy);
            return false;
        }
        std::unique_lock guard(wait->mutex);
        if (!wait->done.wait_for(guard, std::chrono::milliseconds(waitMs), [&] { return wait->finished; })) {
            wait->abandoned = true;
            return false;
        }
        return wait->locked;
    }

    int m_fd = -1;
};

enum class ReadResult { Ok, Missing, Failed };

ReadResult readWhole(const QString& file, QByteArray& out)
{
    QFile f(file);
    if (!f.exists()) return ReadResult::Missing;
    if (!f.open(QIODevice::ReadOnly)) return ReadResult::Failed;
    out = f.readAll();
    if (f.error() != QFileDevice::NoError) return ReadResult::Failed;
    return ReadResult::Ok;
}

bool writeAll(int fd, const QByteArray& data)
{
    const char* p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

// Temp file, fsync, rename over the hive, fsync the folder.
bool replaceAtomically(const QString& file, const QByteArray& data, mode_t mode)
{
    QByteArray tmpl = QFile::encodeName(file) + ".tmp-XXXXXX";
    const int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fchmod(fd, mode) == 0 && writeAll(fd, data) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok) ok = ::rename(tmpl.constData(), QFile::encodeName(file).constData()) == 0;
    if (!ok) {
        ::unlink(tmpl.constData());
        return false;
    }
    const QByteArray dir = QFile::encodeName(QFileInfo(file).absolutePath());
    const int dfd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

// Moves an unreadable hive out of the way so that nothing in it is lost.
bool setAside(const QString& file)
{
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    QString aside = file + QStringLiteral(".corrupt-") + stamp;
    for (int n = 2; QFileInfo::exists(aside) && n < 1000; ++n)
        aside = file + QStringLiteral(".corrupt-") + stamp + u'-' + QString::number(n);
    if (::rename(QFile::encodeName(file).constData(), QFile::encodeName(aside).constData()) != 0) {
        std::fprintf(stderr, "velmoria: registry hive %s cannot be parsed and cannot be set aside; left unchanged\n",
                     QFile::encodeName(file).constData());
        return false;
    }
    std::fprintf(stderr, "velmoria: registry hive %s could not be parsed; it was kept as %s and a new hive was started\n",
                 QFile::encodeName(file).constData(), QFile::encodeName(aside).constData());
    return true;
}

} // namespace

HiveRegistry::HiveRegistry(QString userHiveFile, QString machineHiveFile, int lockWaitMs)
    : m_userFile(std::move(userHiveFile)), m_machineFile(std::move(machineHiveFile)), m_lockWaitMs(lockWaitMs)
{
}

std::optional<Hive> HiveRegistry::parsed(const QByteArray& text, const Place& p) const
{
    auto hive = Hive::parse(text, p.rootName);
    if (hive && hive->unreadLines() > 0 && !m_warned.contains(p.file)) {
        m_warned.insert(p.file);
        std::fprintf(stderr, "velmoria: registry hive %s has %d lines that cannot be read; they are kept as they are\n",
                     QFile::encodeName(p.file).constData(), hive->unreadLines());
    }
    return hive;
}

std::unique_ptr<HiveRegistry> HiveRegistry::fromEnvironment()
{
    QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (configHome.isEmpty() || !QDir::isAbsolutePath(configHome))
        configHome = QDir::homePath() + QStringLiteral("/.config");
    const QString userDir = dirFromEnv("VELMORIA_HKCU_DIR", configHome + QStringLiteral("/velmoria"));
    const QString machineDir = dirFromEnv("VELMORIA_HKLM_DIR", QStringLiteral("/etc/velmoria"));
    return std::make_unique<HiveRegistry>(userDir + u'/' + QLatin1String(userHiveName),
                                          machineDir + u'/' + QLatin1String(machineHiveName));
}

QString HiveRegistry::hiveFile(RegRoot root) const
{
    return root == RegRoot::LocalMachine ? m_machineFile : m_userFile;
}

std::optional<HiveRegistry::Place> HiveRegistry::place(RegRoot root, const QString& key) const
{
    auto k = normalisedKey(key);
    if (!k) return std::nullopt;
    switch (root) {
    case RegRoot::CurrentUser: return Place{m_userFile, userRootName, *k};
    case RegRoot::LocalMachine: return Place{m_machineFile, machineRootName, *k};
    case RegRoot::ClassesRoot:
        return Place{m_userFile, userRootName, k->isEmpty() ? classesKey : classesKey + u'\\' + *k};
    }
    return std::nullopt;
}

std::optional<Hive> HiveRegistry::load(const Place& p) const
{
    QByteArray text;
    switch (readWhole(p.file, text)) {
    case ReadResult::Missing: return Hive();
    case ReadResult::Failed: return std::nullopt;
    case ReadResult::Ok: break;
    }
    return parsed(text, p);
}

bool HiveRegistry::modify(const Place& p, const std::function<bool(Hive&)>& change)
{
    const QFileInfo info(p.file);
    if (!QDir().mkpath(info.absolutePath())) return false;
    HiveLock lock(p.file + QStringLiteral(".lock"), m_lockWaitMs, m_pendingWaits);
    if (!lock.held()) return false;

    QByteArray text;
    Hive hive;
    switch (readWhole(p.file, text)) {
    case ReadResult::Failed: return false;
    case ReadResult::Missing: break;
    case ReadResult::Ok:
        if (auto read = parsed(text, p)) {
            hive = std::move(*read);
        } else if (!setAside(p.file)) {
            return false;
        }
        break;
    }
    if (!change(hive)) return false;
    const mode_t mode = p.file == m_machineFile ? 0644 : 0600;
    return replaceAtomically(p.file, hive.toText(p.rootName), mode);
}

std::optional<RegValue> HiveRegistry::readValue(RegRoot root, const QString& key, const QString& name)
{
    auto p = place(root, key);
    if (!p) return std::nullopt;
    auto hive = load(*p);
    if (!hive) return std::nullopt;
    return hive->value(p->key, name);
}

bool HiveRegistry::keyExists(RegRoot root, const QString& key)
{
    auto p = place(root, key);
    if (!p) return false;
    auto hive = load(*p);
    return hive && hive->hasKey(p->key);
}

bool HiveRegistry::createKey(RegRoot root, const QString& key)
{
    auto p = place(root, key);
    if (!p) return false;
    return modify(*p, [&](Hive& h) { h.createKey(p->key); return true; });
}

bool HiveRegistry::writeValue(RegRoot root, const QString& key, const QString& name, const RegValue& value)
{
    auto p = place(root, key);
    if (!p || !validName(name)) return false;
    return modify(*p, [&](Hive& h) { h.setValue(p->key, name, value); return true; });
}

bool HiveRegistry::deleteValue(RegRoot root, const QString& key, const QString& name)
{
    auto p = place(root, key);
    if (!p) return false;
    // Nothing to delete: no need to take the lock and rewrite.
    auto current = load(*p);
    if (current && !current->value(p->key, name)) return false;
    return modify(*p, [&](Hive& h) { return h.removeValue(p->key, name); });
}

bool HiveRegistry::deleteKey(RegRoot root, const QString& key)
{
    auto p = place(root, key);
    // The root itself, and HKEY_CLASSES_ROOT as a whole, are not deleted.
    if (!p || normalisedKey(key)->isEmpty()) return false;
    auto current = load(*p);
    if (current && !current->hasKey(p->key)) return false;
    return modify(*p, [&](Hive& h) { return h.removeKey(p->key); });
}

QStringList HiveRegistry::subKeys(RegRoot root, const QString& key)
{
    auto p = place(root, key);
    if (!p) return {};
    auto hive = load(*p);
    return hive ? hive->subKeys(p->key) : QStringList();
}

QStringList HiveRegistry::valueNames(RegRoot root, const QString& key)
{
    auto p = place(root, key);
    if (!p) return {};
    auto hive = load(*p);
    return hive ? hive->valueNames(p->key) : QStringList();
}
