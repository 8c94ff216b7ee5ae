#pragma once
#include <QString>

class IWebBrowser;
class ISystemPaths;
struct AppGlobals;

// The channel browser's set-up and the addresses of the resource library's pages.
namespace modIE {
inline constexpr int kNavigateFlags = 14;  // no history entry, no cache read or write
void PrepareBrowser(IWebBrowser& web, AppGlobals& globals);
QString ResourcePage(ISystemPaths& paths, const QString& page);  // "res://" + folder + "velmoria.rcc/" + page
QString ListServerAddress();                                     // "http://" + host
}
