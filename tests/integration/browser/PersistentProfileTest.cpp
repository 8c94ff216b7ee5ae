// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/integration/browser/BrowserTestSupport.h"
#include "platform/linux/browser/CookieFolder.h"
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QFile>
#include <QTemporaryDir>

namespace {
// A browser on a profile that keeps its cache and cookies in the folders given.
struct PersistentBrowser {
    std::unique_ptr<WebEngineBrowserFactory> factory;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<WebEngineBrowser> browser;
    RecordingSink sink;

    PersistentBrowser(const QString& cache, const QString& cookies)
        : factory(std::make_unique<WebEngineBrowserFactory>(QString(), cache, cookies)), window(std::make_unique<QWidget>())
    {
        browser.reset(static_cast<WebEngineBrowser*>(factory->create(window.get())));
        browser->setEventSink(&sink);
        browser->widget()->resize(400, 300);
        window->show();
    }
    ~PersistentBrowser()
    {
        browser.reset();   // pages before their profile
        window.reset();
        factory.reset();
    }
    bool load(const QString& url)
    {
        const int before = sink.count(QStringLiteral("Document "));
        browser->Navigate(url, 14);
        return waitUntil([&] { return sink.count(QStringLiteral("Document ")) > before; }, 10000);
    }
};

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}

TEST(CookieFolderTest, FileNamesStayInsideTheFolder)
{
    EXPECT_EQ(CookieFolder::fileNameFor(QStringLiteral("127.0.0.1")), QStringLiteral("127.0.0.1.txt"));
    EXPECT_EQ(CookieFolder::fileNameFor(QStringLiteral("www.example.com")), QStringLiteral("www.example.com.txt"));
    EXPECT_EQ(CookieFolder::fileNameFor(QStringLiteral("../../etc/passwd")), QStringLiteral("_.._etc_passwd.txt"));
    EXPECT_EQ(CookieFolder::fileNameFor(QStringLiteral("..")), QStringLiteral("_.txt"));
    EXPECT_EQ(CookieFolder::fileNameFor(QString()), QStringLiteral("_.txt"));
}

TEST(PersistentProfileTest, CookiesLastAsTextFilesAndGoWithThem)
{
    TinyHttpServer server;
    ASSERT_TRUE(server.start());
    server.setAnswer("/login.htm", TinyHttpServer::Answer{200, "text/html", "<html><body>in</body></html>",
        "Set-Cookie: keep=42; Max-Age=3600; Path=/\r\nSet-Cookie: session=1; Path=/\r\n"
        "Cache-Control: max-age=3600\r\n", false});
    server.setPage("/page.htm", "<html><body>page</body></html>");
    QTemporaryDir cache, cookies;
    ASSERT_TRUE(cache.isValid() && cookies.isValid());
    const QString cookieFile = QDir(cookies.path()).filePath(QStringLiteral("127.0.0.1.txt"));

    {
        PersistentBrowser first(cache.path(), cookies.path());
        ASSERT_TRUE(first.load(server.url(QStringLiteral("/login.htm"))));
        ASSERT_TRUE(waitUntil([&] { return readFile(cookieFile).contains("keep=42"); }, 5000));
        EXPECT_FALSE(readFile(cookieFile).contains("session="));
        // The disk cache lives in folders below the cache folder.
        EXPECT_TRUE(waitUntil([&] {
            return !QDir(cache.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty();
        }, 5000));
    }

    PersistentBrowser second(cache.path(), cookies.path());
    ASSERT_TRUE(second.load(server.url(QStringLiteral("/page.htm"))));
    const QByteArray sent = server.requests.last().headers.value("cookie");
    EXPECT_TRUE(sent.contains("keep=42")) << sent.toStdString();
    EXPECT_FALSE(sent.contains("session=")) << sent.toStdString();

    ASSERT_TRUE(QFile::remove(cookieFile));
    pause(500);
    ASSERT_TRUE(second.load(server.url(QStringLiteral("/page.htm"))));
    EXPECT_FALSE(server.requests.last().headers.value("cookie").contains("keep=42"));
    EXPECT_FALSE(QFile::exists(cookieFile));
}

TEST(PersistentProfileTest, ClearingTheHttpCacheMakesTheEngineFetchAgain)
{
    TinyHttpServer server;
    ASSERT_TRUE(server.start());
    server.setPage("/list.htm", "<html><head><link rel='stylesheet' href='/style.css'></head>"
                                "<body><img id='i' src='/pic.png'></body></html>");
    server.setAnswer("/style.css", TinyHttpServer::Answer{200, "text/css", "body{margin:0}",
                                                          "Cache-Control: max-age=3600\r\n", false});
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImage(4, 4, QImage::Format_RGB32).save(&buffer, "PNG");
    }
    server.setAnswer("/pic.png", TinyHttpServer::Answer{200, "image/png", png, "Cache-Control: max-age=3600\r\n", false});
    QTemporaryDir cache, cookies;
    PersistentBrowser b(cache.path(), cookies.path());
    EXPECT_FALSE(WebEngineBrowserFactory(QString(), cache.path(), cookies.path()).clearHttpCache());   // no engine yet
    const QString list = server.url(QStringLiteral("/list.htm"));
    const auto fetched = [&] { return server.countRequests("/style.css") + server.countRequests("/pic.png"); };

    b.browser->Navigate(list, 0);
    ASSERT_TRUE(waitUntil([&] { return fetched() == 2; }, 10000));
    pause(500);
    b.browser->Navigate(list, 0);
    ASSERT_TRUE(waitUntil([&] { return b.sink.count(QStringLiteral("Document ")) == 2; }, 10000));
    pause(500);
    ASSERT_EQ(fetched(), 2) << "the engine did not keep the page's style and picture";

    ASSERT_TRUE(b.factory->clearHttpCache());
    pause(1000);
    b.browser->Navigate(list, 0);
    EXPECT_TRUE(waitUntil([&] { return fetched() == 4; }, 10000)) << fetched();
}
