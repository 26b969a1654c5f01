// The catalogue of replaceable user-interface texts: every section and key a language file may
// hold, in the order a new language file is written, with the built-in English text of each.
#pragma once

#include <span>

#include <QString>

struct TCatalogueEntry {
    const char* Section;
    const char* Key;
    const char* English;
};

// Every entry, section by section in file order. The "Main" identity keys ("Credits", "Language",
// "ID") are not texts of a window and are not listed.
std::span<const TCatalogueEntry> TextCatalogue();

// The entry for Section/Key (compared without regard to case), or nullptr.
const TCatalogueEntry* FindCatalogueEntry(const QString& Section, const QString& Key);
