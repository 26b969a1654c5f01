// The texts the user sees, by the section and key a language file names (settings/
// text_catalogue.h). One store serves every window: the language files and the built-in English
// texts are put here, and each window shows what it holds again whenever it changes.
#pragma once

#include <vector>

#include <QObject>
#include <QString>

struct TCatalogueEntry;

class TTextStore : public QObject {
    Q_OBJECT

public:
    // Starts with the built-in English texts.
    explicit TTextStore(QObject* Parent = nullptr);
    ~TTextStore() override;

    // The text of a catalogue entry, section and key compared without regard to case; empty for
    // a section or key the catalogue does not list.
    QString Text(const QString& Section, const QString& Key) const;
    // Entry: one of TextCatalogue() itself, not a copy.
    QString Text(const TCatalogueEntry& Entry) const;

    // Sets the text of a catalogue entry; a section or key the catalogue does not list is
    // ignored. A group caption of the preferences window keeps one blank each side.
    void SetText(const QString& Section, const QString& Key, const QString& Value);
    // Sets every text at once, one for each entry in catalogue order; Changed once for the lot.
    void SetTexts(std::vector<QString> Texts);
    // Every text back to the built-in English.
    void SetInternalTexts();

signals:
    // A text differs from what it was.
    void Changed();

private:
    static QString Normalized(const TCatalogueEntry& Entry, const QString& Value);

    std::vector<QString> FTexts; // parallel to TextCatalogue()
};
