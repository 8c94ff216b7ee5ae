// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/shell/MainWindowMouse.h"

#include "controls/WrapLabel.h"
#include "platform/IWebBrowser.h"
#include "player/browser/modIE.h"
#include "player/helpers/modEXEC.h"
#include "player/shell/IMainHost.h"
#include "player/shell/MainControls.h"

#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>

namespace {

QColor systemColour(quint32 bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

void colour(QLabel* label, const QColor& c)
{
    if (!label) return;
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, c);
    label->setPalette(p);
}

}

const QColor MainWindowMouse::kGrey = systemColour(0x00808080);
const QColor MainWindowMouse::kSilver = systemColour(0x00C0C0C0);

MainWindowMouse::MainWindowMouse(MainControls& controls, IMainHost& host, IShell& shell, QWidget* window)
    : QObject(window), m_c(controls), m_host(host), m_shell(shell), m_window(window)
{
    watch(window);
    for (QLabel* l : m_c.lblPopUp) watch(l);
    for (QLabel* l : m_c.lblMenu) watch(l);
    for (QLabel* l : m_c.lblInfo) watch(l);
    watch(m_c.imgLogo);
    watch(m_c.imgInfo);
    watch(m_c.imgFlag);
    watch(m_c.lblDown);
    watch(m_c.imgMbDonate);
}

void MainWindowMouse::watch(QWidget* widget)
{
    if (!widget) return;
    widget->setMouseTracking(true);
    widget->installEventFilter(this);
}

void MainWindowMouse::ResetMenuHighlight()
{
    for (QLabel* l : m_c.lblMenu) colour(l, kGrey);
    colour(m_c.lblDown, kSilver);
}

void MainWindowMouse::lblPopUp_MouseMove(int index)
{
    m_host.ResetMenuHighlight();
    colour(m_c.lblMenu[static_cast<std::size_t>(index)], Qt::white);
}

void MainWindowMouse::lblPopUp_MouseDown(int index, Qt::MouseButton button, QPoint globalPos)
{
    m_host.ResetMenuHighlight();
    colour(m_c.lblMenu[static_cast<std::size_t>(index)], Qt::black);
    if (button != Qt::LeftButton) return;
    QMenu* menus[5] = {m_c.mFile, m_c.mView, m_c.mTools, m_c.mSettings, m_c.mHelp};
    if (QMenu* menu = menus[index]) menu->exec(globalPos);
}

void MainWindowMouse::lblDown_MouseMove() { colour(m_c.lblDown, Qt::white); }

void MainWindowMouse::lblDown_Click()
{
    modEXEC::ShellOpen(m_shell, modIE::ListServerAddress() + QStringLiteral("/"), 3);
    m_host.Minimise();
}

void MainWindowMouse::imgMbDonate_Click()
{
    if (m_c.webDonate) m_c.webDonate->clickElement(QStringLiteral("B1"));
}

bool MainWindowMouse::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseMove && type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease
        && type != QEvent::MouseButtonDblClick)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    const bool press = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;

    for (int i = 0; i < 5; ++i) {
        if (watched != m_c.lblPopUp[static_cast<std::size_t>(i)]) continue;
        if (type == QEvent::MouseMove) lblPopUp_MouseMove(i);
        else if (press) lblPopUp_MouseDown(i, mouse->button(), mouse->globalPosition().toPoint());
        return true;   // handled here; the window underneath must not hear it again
    }
    if (watched == m_c.lblDown) {
        if (type == QEvent::MouseMove) lblDown_MouseMove();
        else if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) m_pressed = watched;
        else if (type == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton && m_pressed == watched) {
            m_pressed = nullptr;
            if (m_c.lblDown->rect().contains(mouse->position().toPoint())) lblDown_Click();
        }
        return true;
    }
    if (watched == m_c.imgMbDonate) {
        if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) m_pressed = watched;
        else if (type == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton && m_pressed == watched) {
            m_pressed = nullptr;
            if (m_c.imgMbDonate->rect().contains(mouse->position().toPoint())) imgMbDonate_Click();
        }
        return true;
    }
    // The captions, the strip's lines and pictures, the logo and the window itself.
    if (type == QEvent::MouseMove) {
        m_host.ResetMenuHighlight();
        return watched != m_window;
    }
    return false;
}
