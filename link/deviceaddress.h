#pragma once

#include <QString>

// The address the link may be pointed at, from what the user typed or a
// settings file holds: four dotted decimal parts of 0 to 255 (written back
// without leading zeros, which the socket would read as octal) or an IPv6
// literal. Anything else, such as "127.1", "0x7f.1", "2130706433" or a host
// name, gives an empty text: the socket would take those as some other
// host, and while an address is typed key by key each prefix would be tried.
QString acceptedDeviceAddress(const QString &typed);
