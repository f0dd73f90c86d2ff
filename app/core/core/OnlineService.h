// The maker's web service as the theme page reaches it: its address (the setting [Online]
// ServiceUrl), the list requests, which addresses named in its replies may be fetched, and the
// user's cache folder that downloads go to.
#pragma once

#include <QString>

// The default of [Online] ServiceUrl.
inline constexpr char kDefaultOnlineServiceUrl[] = "https://www.quellary.example";
// The web service's category of the theme list and of the sample list.
inline constexpr int kThemeListCategory = 93;
inline constexpr int kSampleListCategory = 95;

// [Online] ServiceUrl of the program's settings, without a trailing "/"; the default when the
// setting is missing or is not an address that may be fetched (IsOnlineAddressAllowed).
QString OnlineServiceUrl();
// The list request of a category: ServiceUrl + "/interface.php?m=online_res&mode=res_list&
// product_id=<[Product] ProductID>&type_id=27&category_id=<category>".
QString OnlineListUrl(int category);
// Whether an address may be fetched: https with a host, or http to a loopback host
// (127.0.0.1, [::1], localhost), which only a local test service uses.
bool IsOnlineAddressAllowed(const QString& address);
// Whether the address's host is a loopback host (whatever its scheme).
bool IsLoopbackAddress(const QString& address);

// The user's cache folder of the program: $XDG_CACHE_HOME/Quellary when XDG_CACHE_HOME is an
// absolute path, else ~/.cache/Quellary; no trailing "/". The program folder may be read-only,
// so downloads never go there.
QString UserCacheFolder();
// The online themes' cache root: UserCacheFolder() + "/Cache/".
QString OnlineCacheRoot();
