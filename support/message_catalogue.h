// The short texts of the maker's components in Portuguese, Spanish and English.
//
// One language is active for the whole program. Until SelectCatalogue is first called, the
// catalogue follows the user's language as the system reports it.
#pragma once

#include <QString>

// Catalogue languages, the values of CatalogueLanguage().
inline constexpr int clPortuguese = 0;
inline constexpr int clSpanish = 1;
inline constexpr int clEnglish = 2;

// The 29 texts, in storage order.
enum TCatalogueText {
    ctShowHint,
    ctShowCaption,
    ctDuplicateField,
    ctCancelInsertion,
    ctCancelEdition,
    ctDeleteRecord,
    ctProgramWillTerminate,
    ctVersion,
    ctOpeningDataBase,
    ctInitializing,
    ctExpectedFolder,
    ctDataBaseNotFound,
    ctTableNotFound,
    ctConnecting,
    ctWhatIsThis,
    ctCannotAccessTable,
    ctMoreInformation,
    ctPressCancelToEnd,
    ctPage,
    ctError,
    ctCancel,
    ctOk,
    ctClose,
    ctPressToActivate,
    ctIncrementalSearch,
    ctAdvancedSearch,
    ctNextField,
    ctPriorField,
    ctNotEnoughPrivileges,
    ctCount
};

// Stores Index and fills the texts in that language; an index above 2 changes only the stored
// index (the texts stay as they were).
void SelectCatalogue(int Index);

// The stored index: 0 Portuguese, 1 Spanish, 2 English (or whatever SelectCatalogue was given).
int CatalogueLanguage();

// The text of Entry in the language last filled.
QString CatalogueText(TCatalogueText Entry);

// The catalogue index for a Windows primary language: 10 (Spanish) -> 1, 22 (Portuguese) -> 0,
// anything else -> 2.
int CatalogueIndexForPrimaryLanguage(int PrimaryLanguage);

// The catalogue index of the user's own language (QLocale::system()).
int UserCatalogueIndex();
