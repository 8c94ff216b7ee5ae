// SPDX-License-Identifier: GPL-3.0-or-later
// The proxy dialog over the doubles, driven by keys and clicks.
#include "tests/unit/player/PlayerFixture.h"
#include "tests/unit/player/KeyProbe.h"
#include "player/dialogs/frmPROXY.h"
#include "controls/imgButtonX.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QElapsedTimer>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

namespace {

const QString kKey = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings");

class ProxyDialogFixture : public PlayerFixture {
protected:
    ProxyDialogFixture() { globals.itProxyEnable = 1; }   // fields open unless a test says otherwise

    void open()
    {
        dialog = std::make_unique<frmPROXY>(platform, globals, timProxy, &owner);
        dialog->Load();
        // Without the pictures (unit-only build) the buttons get a plain face to click.
        for (imgButtonX* b : {dialog->cmdApply, dialog->cmdClose}) {
            if (!b->PictureUp().isNull()) continue;
            QPixmap face(40, 20);
            face.fill(Qt::gray);
            b->setPictureUp(face);
            b->setPictureDown(face);
        }
        dialog->show();
        QApplication::setActiveWindow(dialog.get());
    }
    QLineEdit* address() { return dialog->txtProxy[0]; }
    QLineEdit* port() { return dialog->txtProxy[1]; }
    void click(QWidget* w, Qt::MouseButton button = Qt::LeftButton) { QTest::mouseClick(w, button, {}, QPoint(5, 5)); }
    std::optional<RegValue> stored(const char* name)
    {
        return registry.readValue(RegRoot::CurrentUser, kKey, QString::fromLatin1(name));
    }

    QWidget owner;
    QTimer timProxy;
    std::unique_ptr<frmPROXY> dialog;
};

struct OpenCase {
    std::int16_t enable;
    bool checked;
};

class OpenCases : public ProxyDialogFixture, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenCases, StoredValuesFillTheDialog)
{
    globals.stProxyHost = QStringLiteral("10.0.0.7");
    globals.stProxyPort = QStringLiteral("3128");
    globals.itProxyEnable = GetParam().enable;
    open();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Proxy..."));
    EXPECT_EQ(address()->text(), QStringLiteral("10.0.0.7"));
    EXPECT_EQ(port()->text(), QStringLiteral("3128"));
    EXPECT_EQ(dialog->chkEnabled->isChecked(), GetParam().checked);
    EXPECT_EQ(address()->isEnabled(), GetParam().checked);
    EXPECT_EQ(port()->isEnabled(), GetParam().checked);
}

INSTANTIATE_TEST_SUITE_P(EnableValues, OpenCases,
                         ::testing::Values(OpenCase{0, false}, OpenCase{1, true}, OpenCase{2, true}, OpenCase{-1, true}));

TEST_F(ProxyDialogFixture, KeysAreFilteredPerField)
{
    open();
    address()->setFocus();
    QTest::keyClicks(address(), QStringLiteral("1a9.2-x.0 "));
    EXPECT_EQ(address()->text(), QStringLiteral("19.2.0"));
    QTest::keyClick(address(), Qt::Key_Backspace);
    EXPECT_EQ(address()->text(), QStringLiteral("19.2."));
    QTest::keyClick(address(), Qt::Key_Return);
    EXPECT_TRUE(port()->hasFocus());
    QTest::keyClicks(port(), QStringLiteral("8.0x8:0"));
    EXPECT_EQ(port()->text(), QStringLiteral("8080"));
    QTest::keyClick(port(), Qt::Key_Enter);
    EXPECT_TRUE(address()->hasFocus());
    EXPECT_EQ(address()->text(), QStringLiteral("19.2."));   // Enter never typed, never applied
    EXPECT_EQ(port()->text(), QStringLiteral("8080"));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(stored("ProxyServer"));
}

// A key that would type a character is filtered on that character, whatever is held
// with it; Ctrl makes commands (paste is not filtered).
TEST_F(ProxyDialogFixture, ModifiersDoNotGetPastTheFilter)
{
    struct Press {
        int box;
        Qt::Key key;
        Qt::KeyboardModifiers held;
        const char* text;   // what the key types
    };
    const Press presses[] = {
        {0, Qt::Key_A, Qt::AltModifier, "a"},
        {0, Qt::Key_A, Qt::MetaModifier, "a"},
        {0, Qt::Key_Q, Qt::ControlModifier | Qt::AltModifier, "@"},
        {0, Qt::Key_B, Qt::AltModifier | Qt::ShiftModifier, "B"},
        {0, Qt::Key_7, Qt::AltModifier, "7"},
        {0, Qt::Key_Period, Qt::MetaModifier, "."},
        {1, Qt::Key_Period, Qt::AltModifier, "."},
        {1, Qt::Key_X, Qt::MetaModifier, "x"},
        {1, Qt::Key_8, Qt::AltModifier, "8"},
    };
    open();
    for (const Press& p : presses) {
        QLineEdit* box = dialog->txtProxy[static_cast<std::size_t>(p.box)];
        box->setFocus();
        QKeyEvent press(QEvent::KeyPress, p.key, p.held, QString::fromLatin1(p.text));
        QApplication::sendEvent(box, &press);
    }
    EXPECT_EQ(address()->text(), QStringLiteral("7."));
    EXPECT_EQ(port()->text(), QStringLiteral("8"));
    QApplication::clipboard()->setText(QStringLiteral("a:b"));
    port()->setFocus();
    QTest::keyClick(port(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(port()->text(), QStringLiteral("8a:b"));   // pasted text is not filtered
}

TEST_F(ProxyDialogFixture, FocusSelectsTheWholeText)
{
    globals.stProxyHost = QStringLiteral("192.0.2.9");
    globals.stProxyPort = QStringLiteral("8888");
    open();
    address()->setFocus();
    QTest::keyClick(address(), Qt::Key_Return);
    EXPECT_EQ(port()->selectedText(), QStringLiteral("8888"));
    QTest::keyClick(port(), Qt::Key_Return);
    EXPECT_EQ(address()->selectedText(), QStringLiteral("192.0.2.9"));
    QTest::keyClicks(address(), QStringLiteral("1"));
    EXPECT_EQ(address()->text(), QStringLiteral("1"));   // the selection was replaced
}

TEST_F(ProxyDialogFixture, LeftClickOnTheLabelTogglesTheBox)
{
    globals.itProxyEnable = 1;
    open();
    click(dialog->lblEnabled, Qt::RightButton);
    EXPECT_TRUE(dialog->chkEnabled->isChecked());
    click(dialog->lblEnabled);
    EXPECT_FALSE(dialog->chkEnabled->isChecked());
    EXPECT_FALSE(address()->isEnabled());
    EXPECT_FALSE(port()->isEnabled());
    click(dialog->lblEnabled);
    EXPECT_TRUE(dialog->chkEnabled->isChecked());
    EXPECT_TRUE(address()->isEnabled());
    EXPECT_TRUE(port()->isEnabled());
}

TEST_F(ProxyDialogFixture, ApplyStoresReadsBackAndAsksForTheProxyPage)
{
    globals.itProxyEnable = 0;
    globals.stProxyHost = QStringLiteral("10.1.1.1");
    globals.stProxyPort = QStringLiteral("80");
    open();
    click(dialog->cmdApply);   // unchecked: the disabled fields are written all the same
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    ASSERT_TRUE(stored("ProxyServer"));
    EXPECT_EQ(stored("ProxyServer")->type, RegType::Sz);
    EXPECT_EQ(stored("ProxyServer")->text, QStringLiteral("10.1.1.1:80"));
    ASSERT_TRUE(stored("ProxyEnable"));
    EXPECT_EQ(stored("ProxyEnable")->type, RegType::Dword);
    EXPECT_EQ(stored("ProxyEnable")->dword, 0u);
    EXPECT_EQ(globals.blProxyChanged, vbTrue);
    EXPECT_TRUE(timProxy.isActive());
    ASSERT_EQ(proxy.uses.size(), 1);   // the stored setting is in use at once
    EXPECT_EQ(proxy.uses.at(0).proxyServer, QStringLiteral("10.1.1.1:80"));
    EXPECT_FALSE(proxy.uses.at(0).enabled);

    open();
    click(dialog->chkEnabled);
    EXPECT_TRUE(address()->isEnabled());
    address()->setFocus();
    QTest::keyClicks(address(), QStringLiteral("192.0.2.5"));
    QTest::keyClick(address(), Qt::Key_Return);
    QTest::keyClicks(port(), QStringLiteral("3128"));
    click(dialog->cmdApply);
    ASSERT_TRUE(stored("ProxyServer"));
    EXPECT_EQ(stored("ProxyServer")->text, QStringLiteral("192.0.2.5:3128"));
    EXPECT_EQ(stored("ProxyEnable")->dword, 1u);
    EXPECT_EQ(globals.stProxyHost, QStringLiteral("192.0.2.5"));
    EXPECT_EQ(globals.stProxyPort, QStringLiteral("3128"));
    EXPECT_EQ(globals.itProxyEnable, 1);
    ASSERT_EQ(proxy.uses.size(), 2);
    EXPECT_TRUE(proxy.uses.at(1).enabled);
}

TEST_F(ProxyDialogFixture, EmptyFieldsStoreAColonAndTheOldValuesStay)
{
    globals.itProxyEnable = 1;
    globals.stProxyHost = QStringLiteral("10.2.2.2");
    globals.stProxyPort = QStringLiteral("8080");
    open();
    address()->clear();
    port()->clear();
    click(dialog->cmdApply);
    ASSERT_TRUE(stored("ProxyServer"));
    EXPECT_EQ(stored("ProxyServer")->text, QStringLiteral(":"));
    EXPECT_EQ(globals.stProxyHost, QStringLiteral("10.2.2.2"));
    EXPECT_EQ(globals.stProxyPort, QStringLiteral("8080"));
    ASSERT_FALSE(proxy.uses.isEmpty());
    EXPECT_EQ(proxy.uses.last().proxyServer, QStringLiteral(":"));   // what is stored is what is used
    open();
    EXPECT_EQ(address()->text(), QStringLiteral("10.2.2.2"));
}

struct CloseCase {
    const char* name;
    std::function<void(frmPROXY&)> act;
    VBool proxyChangedAfter;
};

TEST_F(ProxyDialogFixture, WaysOutLeaveTheSettingsAlone)
{
    const CloseCase cases[] = {
        {"close button", [](frmPROXY& d) { QTest::mouseClick(d.cmdClose, Qt::LeftButton, {}, QPoint(5, 5)); }, vbFalse},
        {"Esc in a field", [](frmPROXY& d) { QTest::keyClick(d.txtProxy[0], Qt::Key_Escape); }, vbTrue},
        {"Esc on the dialog", [](frmPROXY& d) { QTest::keyClick(&d, Qt::Key_Escape); }, vbTrue},
        {"close box", [](frmPROXY& d) { d.close(); }, vbTrue},
    };
    for (const CloseCase& c : cases) {
        globals.blProxyChanged = vbTrue;
        open();
        c.act(*dialog);
        EXPECT_FALSE(dialog->isVisible()) << c.name;
        EXPECT_EQ(dialog->result(), QDialog::Rejected) << c.name;
        EXPECT_EQ(globals.blProxyChanged, c.proxyChangedAfter) << c.name;
    }
    EXPECT_FALSE(stored("ProxyServer"));
    EXPECT_FALSE(timProxy.isActive());
}

TEST_F(ProxyDialogFixture, AltF4IsSwallowed)
{
    open();
    KeyProbe probe(address(), dialog.get());
    QTest::keyClick(address(), Qt::Key_F4, Qt::AltModifier);
    EXPECT_FALSE(probe.saw(Qt::AltModifier | Qt::Key_F4));
    QTest::keyClick(address(), Qt::Key_F4);
    EXPECT_TRUE(probe.saw(QKeyCombination(Qt::Key_F4)));
    EXPECT_TRUE(keyTakenBy(dialog.get(), Qt::AltModifier | Qt::Key_F4));
    EXPECT_FALSE(keyTakenBy(dialog.get(), QKeyCombination(Qt::Key_F4)));
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(ProxyDialogFixture, TheCommandLinkOpensTheDialogModallyOverTheWindow)
{
    frmMAIN window(platform, globals);
    window.Load();
    globals.stProxyHost = QStringLiteral("10.3.3.3");
    QWidget* owner = nullptr;
    QString shown;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* open = qobject_cast<frmPROXY*>(QApplication::activeModalWidget())) {
            owner = open->parentWidget();
            shown = open->txtProxy[0]->text();
            open->close();
        }
    });
    watch.start(20);
    window.channelList.RunCommand(QStringLiteral("setproxy"));
    QElapsedTimer waited;
    waited.start();
    while (!owner && waited.elapsed() < 3000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(owner, &window);
    EXPECT_EQ(shown, QStringLiteral("10.3.3.3"));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace
