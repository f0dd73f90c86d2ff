/*
 * Builds the addresses of the online service and the folders for its local cache. A configured
 * service address is used only when it passes IsOnlineAddressAllowed; otherwise the built-in one
 * takes its place.
 */
#include "core/OnlineService.h"

#include <QDir>
#include <QUrl>

#include "core/App.h"
#include "core/SysConfigs.h"

namespace {

bool IsLoopbackHost(const QString& host) {
    return host == QLatin1String("127.0.0.1") || host == QLatin1String("::1") ||
           host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0;
}

}  // namespace

QString OnlineServiceUrl() {
    QString url = AppConfig
                      .ReadString(QStringLiteral("Online"), QStringLiteral("ServiceUrl"),
                                  QLatin1String(kDefaultOnlineServiceUrl))
                      .trimmed();
    while (url.endsWith(u'/')) url.chop(1);
    // Trailing slashes are gone by now, so the path OnlineListUrl appends gives no double slash. A
    // blank setting has no host and ends here too.
    if (!IsOnlineAddressAllowed(url)) return QLatin1String(kDefaultOnlineServiceUrl);
    return url;
}

QString OnlineListUrl(int category) {
    const std::int32_t product = App ? App->GetProductID() : kDefaultProductID;
    return OnlineServiceUrl() +
           QStringLiteral(
               "/interface.php?m=online_res&mode=res_list&product_id=%1&type_id=27"
               "&category_id=%2")
               .arg(product)
               .arg(category);
}

bool IsOnlineAddressAllowed(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    // An address that carries a user name or password is refused, even with https.
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https")) return true;
    // Plain http passes for this machine only: localhost is accepted, another host is not.
    return scheme == QLatin1String("http") && IsLoopbackHost(url.host());
}

bool IsLoopbackAddress(const QString& address) {
    // Looks at the host alone; unlike the check above, it accepts any scheme.
    const QUrl url(address, QUrl::StrictMode);
    return url.isValid() && IsLoopbackHost(url.host());
}

QString UserCacheFolder() {
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    // A relative value is ignored like a missing one, as the XDG rules ask. /var/c/ loses its
    // slash and gives /var/c/Quellary.
    if (cache.isEmpty() || !cache.startsWith(u'/'))
        cache = QDir::homePath() + QStringLiteral("/.cache");
    while (cache.size() > 1 && cache.endsWith(u'/')) cache.chop(1);
    return cache + QStringLiteral("/Quellary");
}

QString OnlineCacheRoot() {
    return UserCacheFolder() + QStringLiteral("/Cache/");
}
