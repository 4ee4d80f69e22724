// The languages of the message catalog, in table order, with the encoding (an iconv name)
// in which each row's texts are stored and written to the terminal. Shared by the catalog
// generator, which encodes the UTF-8 translation sources, and by the catalog's tests, which
// decode the stored rows again.
#ifndef LAUNCHER_PLATFORM_MESSAGES_CATALOG_ROWS_H
#define LAUNCHER_PLATFORM_MESSAGES_CATALOG_ROWS_H

#include "catalog_ids.h"

struct CatalogRow {
  const char* code;      // the language code, also the row's name suffix and its source file
  const char* encoding;  // stored encoding
};

constexpr CatalogRow kCatalogRows[] = {
    {"en", "ASCII"},       {"cs", "ISO-8859-2"}, {"da", "ISO-8859-1"}, {"de", "ISO-8859-1"},
    {"el", "ISO-8859-7"},  {"es", "ISO-8859-1"}, {"fi", "ISO-8859-1"}, {"fr", "ISO-8859-1"},
    {"hu", "ISO-8859-2"},  {"it", "ISO-8859-1"}, {"ja", "EUC-JP"},     {"ko", "EUC-KR"},
    {"nl", "ISO-8859-1"},  {"no", "ISO-8859-1"}, {"pl", "ISO-8859-2"}, {"pt", "ISO-8859-1"},
    {"pt_BR", "ISO-8859-1"}, {"ru", "ISO-8859-5"}, {"sv", "ISO-8859-1"}, {"tr", "ISO-8859-9"},
    {"zh", "EUC-CN"},      {"zh_TW", "EUC-TW"},
};

constexpr int kCatalogRowCount = sizeof(kCatalogRows) / sizeof(kCatalogRows[0]);

// A row array holds the code at index 0, the messages at their ids (1 to
// kCatalogMessageCount, catalog_ids.h) and a null behind them.
constexpr int kCatalogRowSize = kCatalogMessageCount + 2;

#endif  // LAUNCHER_PLATFORM_MESSAGES_CATALOG_ROWS_H
