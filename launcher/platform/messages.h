// The message catalog: one row per language, each an array of the language code (index 0),
// the 38 messages at their catalog ids and a null (index 39), stored in the row's encoding
// (messages/catalog_rows.h). The rows are generated at build time from
// messages/translations/<code>.txt. Console functions reach them through get_msg.
#ifndef LAUNCHER_PLATFORM_MESSAGES_H
#define LAUNCHER_PLATFORM_MESSAGES_H

// The rows in table order, ended by a null entry.
extern const char* const* const msg_locale_table[];
extern const char* const unixlauncher_msg_en[];

#endif  // LAUNCHER_PLATFORM_MESSAGES_H
