/*
 * Builds the product link from a site fixed at build time; an empty site gives empty texts, and
 * the address is HTML-escaped inside the anchor.
 */
#include "screens/common/productlink.h"

#ifndef ZAV_PRODUCT_SITE
#define ZAV_PRODUCT_SITE ""
#endif

QString productPageUrl()
{
    const QString site = QStringLiteral(ZAV_PRODUCT_SITE);
    if (site.isEmpty())
        return QString();
    return site + QStringLiteral("/products/ergometer/");
}

QString productLinkSentence(const QString &leadIn, const QString &colour)
{
    const QString url = productPageUrl();
    if (url.isEmpty())
        return QString();
    return leadIn + QStringLiteral("<a style=\"color: %1\" href=\"%2\">here</a>.")
                        .arg(colour, url.toHtmlEscaped());
}
