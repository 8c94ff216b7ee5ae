// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QDBusAbstractAdaptor>

class MprisService;
class RecordMenu;

// org.velmoria.Player, beside the MPRIS interfaces on the player's bus object: what the
// Tools menu's "Record" row does. SetRecording(true) starts recording what plays and
// answers whether it records now; SetRecording(false) stops. The properties Recording
// and CanRecord are announced through PropertiesChanged.
class RecordAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.velmoria.Player")
    Q_PROPERTY(bool Recording READ Recording)
    Q_PROPERTY(bool CanRecord READ CanRecord)
public:
    static const QString kInterface;
    RecordAdaptor(MprisService& service, RecordMenu& menu);
    bool Recording() const;
    bool CanRecord() const;

public slots:
    bool SetRecording(bool on);

private:
    RecordMenu& m_menu;
};
