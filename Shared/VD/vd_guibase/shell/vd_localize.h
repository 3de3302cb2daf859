#pragma once

#include <cstdint>
#include <initializer_list>

class VD_String;
class VD_StringTable;

// The process-wide side of the string tables. The application object owns its table and makes
// it the current one for its life; every lookup of the program goes through it. Without a
// current table the lookups give the default texts.

// Makes the table the current one (null for none) and routes the lower layers' texts through
// Localize.
void SetCurrentStringTable(VD_StringTable* table);
VD_StringTable* CurrentStringTable();

// "<path>=<default>" -> the text of the current language; valid through the next 127 calls.
const char* Localize(const char* key);
// A translated format with its "%s" taken by the texts in order and "%%" giving "%"; nothing
// else is read, so a translation can never ask for arguments that are not there. A "%s" beyond
// the texts stays as it is.
VD_String FormatWithTexts(const char* format, std::initializer_list<const char*> texts);
// The language code the loaded table declares ("/Strings/Locale", "EN" by default), copied into
// one process-wide text that each call overwrites.
const char* GetUILocale();
// "English", "French", "German", "Spanish", "Japanese", "Chinese (Simplified)", "Chinese
// (Traditional)" or "Russian" for the code GetUILocale gives; "English" for any other code.
const char* GetUILanguageName();

// The language the installer recorded: the value "Installer Language <version>" ("Installer
// Language" without a version) of the key "SOFTWARE\Vardel\<application>" of the local
// machine. "english" for an empty application name; empty when the key or the value cannot be
// read.
VD_String InstallerLanguageName(const char* application, const char* version);
// The code of InstallerLanguageName; "EN" when that name is not a known one.
VD_String InstallerLanguageCode(const char* application, const char* version);
// The code of an installer language name ("english" "EN", "german" "DE", "french" "FR",
// "spanish" "ES", "chinese" "ZH_CN", "chinese_traditional" "ZH_HK", "japanese" "JA", "russian"
// "RU"); "EN" for any other name. Names compare exactly.
const char* LanguageCodeForInstallerName(const char* name);

// The byte-size unit texts of the last table loaded: the byte-count text ("%Iu bytes" by
// default, "%Iu" standing for the count) and the units of kilobytes, megabytes and gigabytes.
// Empty until a table has loaded.
const VD_String& ByteCountFormat();
const VD_String& KilobyteText();
const VD_String& MegabyteText();
const VD_String& GigabyteText();
// Sets the four texts from the table (the defaults where it lacks a key).
void RefreshByteSizeTexts(VD_StringTable& table);
// The byte-count text with its first "%Iu" replaced by the count in decimal. The text comes
// from a file, so it is never used as a format: nothing else in it is read.
VD_String ByteCountText(uint64_t count);
