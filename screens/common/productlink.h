#pragma once

#include <QString>

// The last sentence of a page's description: the lead-in, a link "here" in
// the page's colour to the maker's ergometer page, and a full stop. The
// maker's site is fixed at build time (ZAV_PRODUCT_SITE, empty by default);
// without one the sentence is left out.
QString productLinkSentence(const QString &leadIn, const QString &colour);

// The product page's address, or empty when no site was built in.
QString productPageUrl();
