/*
 * Keeps one text for each catalogue entry, starting from the English table. Changed is emitted
 * only when a setter really alters something, so windows redraw once per real change. Lookups by
 * section and key go through FindCatalogueEntry, and the index comes from the entry's address
 * within the catalogue.
 */
#include "settings/text_store.h"

#include "settings/text_catalogue.h"

namespace {

std::size_t IndexOf(const TCatalogueEntry& Entry) {
    // Pointer difference into the catalogue, so Entry must be an element of TextCatalogue() itself
    // for the index to fall inside FTexts.
    return static_cast<std::size_t>(&Entry - TextCatalogue().data());
}

// Group captions of the preferences window are shown with one blank each side, whatever blanks a
// language file puts round them.
bool IsGroupCaption(const TCatalogueEntry& Entry) {
    // The comparison is case-sensitive and exact, and it matches the six Group keys of the table.
    return QLatin1String(Entry.Section) == QLatin1String("Preferences") &&
           QLatin1String(Entry.Key).startsWith(QLatin1String("Group"));
}

std::vector<QString> InternalTexts() {
    std::vector<QString> texts;
    for (const TCatalogueEntry& entry : TextCatalogue())
        texts.push_back(QString::fromUtf8(entry.English));
    return texts;
}

} // namespace

TTextStore::TTextStore(QObject* Parent) : QObject(Parent), FTexts(InternalTexts()) {}

TTextStore::~TTextStore() = default;

QString TTextStore::Normalized(const TCatalogueEntry& Entry, const QString& Value) {
    // For example, "&Language" and "  &Language" both become " &Language ".
    return IsGroupCaption(Entry) ? u' ' + Value.trimmed() + u' ' : Value;
}

QString TTextStore::Text(const QString& Section, const QString& Key) const {
    const TCatalogueEntry* entry = FindCatalogueEntry(Section, Key);
    return entry != nullptr ? Text(*entry) : QString();
}

QString TTextStore::Text(const TCatalogueEntry& Entry) const {
    return FTexts[IndexOf(Entry)];
}

void TTextStore::SetText(const QString& Section, const QString& Key, const QString& Value) {
    const TCatalogueEntry* entry = FindCatalogueEntry(Section, Key);
    if (entry == nullptr)
        return;
    QString& text = FTexts[IndexOf(*entry)];
    const QString normalized = Normalized(*entry, Value);
    if (text == normalized)
        return;
    text = normalized;
    emit Changed();
}

void TTextStore::SetTexts(std::vector<QString> Texts) {
    const auto catalogue = TextCatalogue();
    // Missing texts become empty strings and extra ones are dropped, so the comparison below
    // always sees equal sizes.
    Texts.resize(catalogue.size());
    for (std::size_t i = 0; i < catalogue.size(); ++i)
        Texts[i] = Normalized(catalogue[i], Texts[i]);
    if (Texts == FTexts)
        return;
    FTexts = std::move(Texts);
    emit Changed();
}

void TTextStore::SetInternalTexts() {
    SetTexts(InternalTexts());
}
