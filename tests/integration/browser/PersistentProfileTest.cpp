#include "tests/integration/browser/BrowserTestSupport.h"
#include "platform/linux/browser/CookieFolder.h"
#include <QDir>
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
