/*
 * Keeps a fixed table of short interface texts in three languages and hands out one entry at a
 * time in the active language. A single state, built on first access, records two things: the
 * index last given to SelectCatalogue, and the column that lookups actually use. That column
 * starts from the user's language and afterwards changes only to a valid column. CatalogueText
 * reads Rows by entry and then by that column, so the row order must follow TCatalogueText and the
 * column order must follow the cl constants. No call order is needed, since whichever function
 * runs first fills the state.
 */
#include "support/message_catalogue.h"

#include <array>

#include "support/locale_ids.h"

namespace {

// One row per entry: Portuguese, Spanish, English.
using TRow = std::array<const char*, 3>;

// Rows are indexed by TCatalogueText value and columns by clPortuguese, clSpanish and clEnglish,
// so inserting a text means inserting its row at the same position as its enumerator.
constexpr std::array<TRow, ctCount> Rows{{
    {"Mostra Dica", "Muestra Pista", "Show Hint"},
    {"Mostra Texto", "Muestra Texto", "Show Caption"},
    {"Campo %srepetido.", "Campo %srepetido.", "Duplicate field %s."},
    {"Deseja cancelar a inclusão?", "Desea cancelar la inclusión?", "Cancel insertion?"},
    {"Deseja cancelar a edição?", "Desea cancelar la edición?", "Cancel edition?"},
    {"Confirma a exclusão do registro?", "Confirma la exclusión del registro?", "Delete record?"},
    {"Por segurança o programa se encerrara.", "Por seguridad el programa terminará.",
     "Program will terminate, for your protection."},
    {"Versão", "Versión", "Version"},
    {"Abrindo Banco de Dados", "Abriendo Banco de Datos", "Opening Data Base"},
    {"Inicializando", "Inicializando", "Initializing"},
    {"Pasta esperada: %s", "Pasta esperada: %s", "Expected folder: %s"},
    {"O Banco de Dados do Sistema não foi encontrado.",
     "El Banco de Datos del sistema no fue encontrado.", "System's Data Base not found."},
    {"Uma ou mais Tabelas do Sistema não foram encontradas.",
     "Una o mas de las Tablas del sistema no fueron encontradas.",
     "One or more system's table not found."},
    {"Conectando", "Conectando", "Connecting"},
    {"&O que é isto?", "¿&Qué es esto?", "&What is this?"},
    {"Não foi possível acessar a tabela \"%s\".", "No fue posible accesar la tabla %s.",
     "Connot access table %s."},
    {"Deseja mais informação?", "¿Desea mas información?", "More information?"},
    {"(Pressione [Cancelar] para terminar o processo.)",
     "(Presione [Cancelar] para terminar el proceso.)", "(Press [Cancel] to end the process.)"},
    {"Página: %d", "Página %d", "Page %d"},
    {"Erro", "Error", "Error"},
    {"Cancelar", "Cancelar", "Cancel"},
    {"Aceitar", "Aceptar", "Ok"},
    {"Fechar", "Cerrar", "Close"},
    {"Pressione para ativar \"%s\"", "Presione para activar \"%s\"", "Press to activate \"%s\""},
    {"Pesquisa Incremental", "Busqueda Incremental", "Incremental Search"},
    {"Pesquisa Avançada", "Busqueda Avanzada", "Advanced Search"},
    {"Próximo campo que contenha o texto digitado.", "Próximo campo con el texto digitado.",
     "Next field with specify text."},
    {"Campo anterior que contenha o texto digitado.",
     "Campo anterior que contenga el texto digitado.", "Prior field with specify text."},
    {"Permissão de accesso insuficiente para esta operação",
     "Permiso de acceso insuficiente para esta operación",
     "Not enough privileges to complete task."},
}};

// The two fields can differ. Index holds whatever the caller passed, while FilledIndex is kept
// within 0..2 because CatalogueText uses it as a column without checking it.
struct TCatalogueState {
    // Both defaults are overwritten by State() before anyone reads them.
    int Index = clEnglish;
    int FilledIndex = clEnglish; // the language the texts are in
};

// Filled on first use from the user's language, so that every caller sees a filled catalogue
// whatever the order of static initialisation.
TCatalogueState& State() {
    // The lambda runs once, on the first call to State(). UserCatalogueIndex always returns 0, 1
    // or 2, so FilledIndex starts as a valid column.
    static TCatalogueState state = [] {
        TCatalogueState initial;
        initial.Index = initial.FilledIndex = UserCatalogueIndex();
        return initial;
    }();
    return state;
}

} // namespace

// Calling SelectCatalogue(5) or SelectCatalogue(-1) makes CatalogueLanguage() report that value,
// while the texts stay in the last valid language.
void SelectCatalogue(int Index) {
    TCatalogueState& current = State();
    current.Index = Index;
    if (Index >= 0 && Index <= clEnglish)
        current.FilledIndex = Index;
}

int CatalogueLanguage() {
    return State().Index;
}

QString CatalogueText(TCatalogueText Entry) {
    // An entry outside the table, such as ctCount or a negative value cast to the enum, gives an
    // empty string instead of reading past Rows.
    if (Entry < 0 || Entry >= ctCount)
        return QString();
    // The literals are decoded as UTF-8, so the accented rows must be stored in that encoding.
    return QString::fromUtf8(Rows[Entry][State().FilledIndex]);
}

int CatalogueIndexForPrimaryLanguage(int PrimaryLanguage) {
    // Any primary language other than the two listed falls back to English, so the result is
    // always a valid column.
    switch (PrimaryLanguage) {
    case 10:
        return clSpanish;
    case 22:
        return clPortuguese;
    default:
        return clEnglish;
    }
}

int UserCatalogueIndex() {
    // The system's language is turned into a column only through the switch above, which keeps the
    // result within 0..2.
    return CatalogueIndexForPrimaryLanguage(PrimaryLanguageOf(UserDefaultLanguageId()));
}
