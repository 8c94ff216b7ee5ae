// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/core/DBusNotifications.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace {

// The "image-data" hint: width, height, row stride, alpha, bits per sample, channels, bytes.
struct ImageData {
    QImage image;   // RGBA8888
};

QDBusArgument& operator<<(QDBusArgument& arg, const ImageData& data)
{
    const QImage& i = data.image;
    arg.beginStructure();
    arg << i.width() << i.height() << static_cast<int>(i.bytesPerLine()) << true << 8 << 4
        << QByteArray(reinterpret_cast<const char*>(i.constBits()), static_cast<int>(i.sizeInBytes()));
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, ImageData&) { return arg; }

}

Q_DECLARE_METATYPE(ImageData)

DBusNotifications::DBusNotifications(QObject* parent) : QObject(parent)
{
    qDBusRegisterMetaType<ImageData>();
}

void DBusNotifications::show(const QString& summary, const QString& body, const QImage& picture)
{
    Pending note{summary, body, picture};
    // Until the service has told the id of the last one, the newest waits its turn.
    if (m_waiting) {
        m_next = note;
        return;
    }
    send(note);
}

void DBusNotifications::send(const Pending& note)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
                                                       QStringLiteral("/org/freedesktop/Notifications"),
                                                       QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(0)));
    hints.insert(QStringLiteral("suppress-sound"), true);
    hints.insert(QStringLiteral("transient"), true);
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("velmoria"));
    if (!note.picture.isNull())
        hints.insert(QStringLiteral("image-data"),
                     QVariant::fromValue(ImageData{note.picture.convertToFormat(QImage::Format_RGBA8888)}));
    call << QStringLiteral("Velmoria") << m_lastId << QString() << note.summary << note.body << QStringList() << hints
         << qint32(-1);
    m_waiting = true;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<quint32> reply = *w;
        // No service, or one that failed: nothing to replace, and nothing to say.
        if (!reply.isError()) m_lastId = reply.value();
        m_waiting = false;
        if (m_next) {
            const Pending next = *m_next;
            m_next.reset();
            send(next);
        }
    });
}
