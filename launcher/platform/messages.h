// The message catalog: one row per language, each an array of the language code (index 0),
// the messages at their catalog ids (messages/catalog_ids.h) and a null behind them, stored
// in the row's encoding (messages/catalog_rows.h). The rows are generated at build time from
// messages/translations/<code>.txt. Code reaches them through get_msg and catalogMessage,
// which convert them to the locale's encoding.
#ifndef LAUNCHER_PLATFORM_MESSAGES_H
#define LAUNCHER_PLATFORM_MESSAGES_H

// The rows in table order, ended by a null entry.
extern const char* const* const msg_locale_table[];
extern const char* const unixlauncher_msg_en[];

#endif  // LAUNCHER_PLATFORM_MESSAGES_H
