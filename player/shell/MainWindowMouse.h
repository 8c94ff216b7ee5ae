// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QObject>

class IShell;
class IMainHost;
struct MainControls;
class QLabel;
class QMouseEvent;

// The main window's own mouse handlers: the label menus' captions and hot zones with
// their colours, the update link and the sponsor picture of the information strip.
class MainWindowMouse : public QObject {
    Q_OBJECT
public:
    MainWindowMouse(MainControls& controls, IMainHost& host, IShell& shell, QWidget* window);

    // Paints every caption grey and the update link silver.
    void ResetMenuHighlight();

    void lblPopUp_MouseMove(int index);
    void lblPopUp_MouseDown(int index, Qt::MouseButton button, QPoint globalPos);
    void lblDown_MouseMove();
    void lblDown_Click();
    void imgMbDonate_Click();

    static const QColor kGrey;
    static const QColor kSilver;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch(QWidget* widget);

    MainControls& m_c;
    IMainHost& m_host;
    IShell& m_shell;
    QWidget* m_window;
    QObject* m_pressed = nullptr;   // the label a left press went down on, for its click
};
