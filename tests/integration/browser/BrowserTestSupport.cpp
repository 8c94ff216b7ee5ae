// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/integration/browser/BrowserTestSupport.h"
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>

bool waitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    if (condition()) return true;
    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (condition() || clock.elapsed() >= timeoutMs) loop.quit();
    });
    poll.start(2);
    loop.exec();
    return condition();
}

void pause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void BrowserTest::SetUpTestSuite()
{
    factory = std::make_unique<WebEngineBrowserFactory>(libraryFolder() + QStringLiteral("velmoria.rcc"));
    server = std::make_unique<TinyHttpServer>();
    ASSERT_TRUE(server->start());
}

void BrowserTest::TearDownTestSuite()
{
    server.reset();
    factory.reset();
}

void BrowserTest::SetUp()
{
    window = std::make_unique<QWidget>();
    window->resize(640, 480);
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    browser.reset(static_cast<WebEngineBrowser*>(factory->create(window.get())));
    layout->addWidget(browser->widget());
    browser->setEventSink(&sink);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
}

void BrowserTest::TearDown()
{
    browser.reset();
    window.reset();
}

bool BrowserTest::load(const QString& url, int flags)
{
    const int before = sink.count(QStringLiteral("Document "));
    browser->Navigate(url, flags);
    return waitUntil([&] { return sink.count(QStringLiteral("Document ")) > before; }, 10000);
}

QVariant BrowserTest::evaluate(const QString& script)
{
    auto result = std::make_shared<std::optional<QVariant>>();
    view()->page()->runJavaScript(script, [result](const QVariant& v) { *result = v; });
    if (!waitUntil([&] { return result->has_value(); }, 5000)) return {};
    return **result;
}

QPoint BrowserTest::centreOf(const QString& id)
{
    const QVariantList r = evaluate(QStringLiteral(
        "(function(){var b=document.getElementById('%1').getBoundingClientRect();"
        "return [b.left+b.width/2,b.top+b.height/2];})()").arg(id)).toList();
    if (r.size() != 2) return {-1, -1};
    const double zoom = view()->page()->zoomFactor();
    return QPoint(qRound(r[0].toDouble() * zoom), qRound(r[1].toDouble() * zoom));
}

QWidget* BrowserTest::mouseTarget() const
{
    return view()->focusProxy() ? view()->focusProxy() : view();
}

void BrowserTest::hover(const QPoint& p)
{
    QWidget* target = mouseTarget();
    QMouseEvent move(QEvent::MouseMove, QPointF(p), QPointF(target->mapToGlobal(p)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(target, &move);
}

bool BrowserTest::clickUntil(const QPoint& p, const std::function<bool()>& answered, Qt::MouseButton button)
{
    for (int i = 0; i < 10; ++i) {
        hover(p);
        QTest::mouseClick(mouseTarget(), button, {}, p);
        if (waitUntil(answered, 1000)) return true;
    }
    return false;
}

std::optional<int> BrowserTest::linksLength()
{
    auto answer = std::make_shared<std::optional<std::optional<int>>>();
    browser->queryLinksLength([answer](std::optional<int> v) { *answer = v; });
    if (!waitUntil([&] { return answer->has_value(); }, 5000)) return std::nullopt;
    return **answer;
}

std::optional<QString> BrowserTest::activeElementText()
{
    auto answer = std::make_shared<std::optional<std::optional<QString>>>();
    browser->queryActiveElementText([answer](std::optional<QString> v) { *answer = v; });
    if (!waitUntil([&] { return answer->has_value(); }, 5000)) return std::nullopt;
    return **answer;
}

QString libraryFolder()
{
    return QStringLiteral(VELMORIA_TEST_APP_FOLDER);
}
