/*
 * Turns typed address text into the form the link may use. Trimmed text passes either as four
 * dotted decimal parts, each at most 255 and written back without leading zeros, or as an IPv6
 * literal in QHostAddress's own spelling. Any other text gives an empty string.
 */
#include "link/deviceaddress.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QStringList>

namespace {
QString dottedDecimal(const QString &text)
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{1,3}(\\.[0-9]{1,3}){3}")));
    if (!pattern.match(text).hasMatch())
        return QString();
    QStringList parts;
    for (const QString &part : text.split(QLatin1Char('.'))) {
        // The pattern lets up to three digits through, so a part such as 999 still has to be
        // refused here. toInt drops leading zeros, so "010" becomes "10".
        const int value = part.toInt();
        if (value > 255)
            return QString();
        parts << QString::number(value);
    }
    return parts.join(QLatin1Char('.'));
}

QString ipv6Literal(const QString &text)
{
    if (!text.contains(QLatin1Char(':')))
        return QString();
    const QHostAddress address(text);
    // Text that parses as IPv4 or not at all is refused here.
    if (address.protocol() != QAbstractSocket::IPv6Protocol)
        return QString();
    return address.toString();
}
} // namespace

QString acceptedDeviceAddress(const QString &typed)
{
    const QString text = typed.trimmed();
    const QString dotted = dottedDecimal(text);
    return dotted.isEmpty() ? ipv6Literal(text) : dotted;
}
