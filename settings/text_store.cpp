#include "settings/text_store.h"

#include "settings/text_catalogue.h"

namespace {

std::size_t IndexOf(const TCatalogueEntry& Entry) {
    return static_cast<std::size_t>(&Entry - TextCatalogue().data());
}

// Group captions of the preferences window are shown with one blank each side, whatever blanks a
// language file puts round them.
bool IsGroupCaption(const TCatalogueEntry& Entry) {
    return QLatin1String(Entry.Section) == QLatin1String("Preferences") &&
           QLatin1String(Entry.Key).startsWith(QLatin1String("Group"));
}

std::vector<QString> InternalTexts() {
    std::vector<QString> Texts;
    for (const TCatalogueEntry& Entry : TextCatalogue())
        Texts.push_back(QString::fromUtf8(Entry.English));
    return Texts;
}

} // namespace

TTextStore::TTextStore(QObject* Parent) : QObject(Parent), FTexts(InternalTexts()) {}

TTextStore::~TTextStore() = default;

QString TTextStore::Normalized(const TCatalogueEntry& Entry, const QString& Value) {
    return IsGroupCaption(Entry) ? u' ' + Value.trimmed() + u' ' : Value;
}

QString TTextStore::Text(const QString& Section, const QString& Key) const {
    const TCatalogueEntry* Entry = FindCatalogueEntry(Section, Key);
    return Entry != nullptr ? Text(*Entry) : QString();
}

QString TTextStore::Text(const TCatalogueEntry& Entry) const {
    return FTexts[IndexOf(Entry)];
}

void TTextStore::SetText(const QString& Section, const QString& Key, const QString& Value) {
    const TCatalogueEntry* Entry = FindCatalogueEntry(Section, Key);
    if (Entry == nullptr)
        return;
    QString& Text = FTexts[IndexOf(*Entry)];
    const QString New = Normalized(*Entry, Value);
    if (Text == New)
        return;
    Text = New;
    emit Changed();
}

void TTextStore::SetTexts(std::vector<QString> Texts) {
    const auto Catalogue = TextCatalogue();
    Texts.resize(Catalogue.size());
    for (std::size_t I = 0; I < Catalogue.size(); ++I)
        Texts[I] = Normalized(Catalogue[I], Texts[I]);
    if (Texts == FTexts)
        return;
    FTexts = std::move(Texts);
    emit Changed();
}

void TTextStore::SetInternalTexts() {
    SetTexts(InternalTexts());
}
