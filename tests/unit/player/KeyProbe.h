// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whether a window's key handling swallows a key. Qt never closes a window on Alt+F4
// by itself, so "the window is still open" proves nothing; what shows is whether the
// key gets past the handler to what lies behind it.
#include <QApplication>
#include <QKeyEvent>
#include <QList>
#include <QObject>
#include <QWidget>

// Notes the key presses that reach a widget after its filters have had them.
class KeyProbe : public QObject {
public:
    // `front`: a filter already on the widget that must still see keys before the probe
    // (filters installed later run first; installing one again moves it to the front).
    explicit KeyProbe(QObject* target, QObject* front = nullptr)
    {
        target->installEventFilter(this);
        if (front) target->installEventFilter(front);
    }
    bool saw(QKeyCombination key) const { return m_seen.contains(key); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) m_seen.append(static_cast<QKeyEvent*>(event)->keyCombination());
        return false;
    }

private:
    QList<QKeyCombination> m_seen;
};

// A key press sent to a window: true when the window took it. A key a window leaves
// unhandled comes back ignored (a window hands keys on to nobody).
inline bool keyTakenBy(QWidget* window, QKeyCombination key)
{
    QKeyEvent press(QEvent::KeyPress, key.key(), key.keyboardModifiers());
    QApplication::sendEvent(window, &press);
    return press.isAccepted();
}
