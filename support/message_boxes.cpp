/*
 * Shows message boxes described by classic flags through QMessageBox, or in unattended mode
 * answers and logs them instead. The wrappers all go through ShowMessageLines. That routes either
 * to ShowBox, which decodes the flags into buttons, icon, default and escape button and maps the
 * clicked Qt button back to its answer code, or to AutoAnswer and the shared MsgLog singleton. The
 * log's stamp format uses the classic pattern letters and is translated to a QDateTime pattern on
 * every write.
 */
#include "support/message_boxes.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QFile>
#include <QKeyEvent>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>

#include "support/file_utilities.h"
#include "support/system_utilities.h"
#include "support/text_utilities.h"

namespace {

// Ties each Qt standard button to the answer code returned to callers and to the name written in
// the auto-answer line.
struct TButton {
    QMessageBox::StandardButton Standard;
    int Code;
    const char* Name;
};

constexpr TButton Ok{QMessageBox::Ok, IDOK, "Ok"};
constexpr TButton Cancel{QMessageBox::Cancel, IDCANCEL, "Cancel"};
constexpr TButton Abort{QMessageBox::Abort, IDABORT, "Abort"};
constexpr TButton Retry{QMessageBox::Retry, IDRETRY, "Retry"};
constexpr TButton Ignore{QMessageBox::Ignore, IDIGNORE, "Ignore"};
constexpr TButton Yes{QMessageBox::Yes, IDYES, "Yes"};
constexpr TButton No{QMessageBox::No, IDNO, "No"};

// The buttons of Flags in their order on the box.
QList<TButton> ButtonsOf(unsigned Flags) {
    switch (Flags & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {Ok, Cancel};
    case MB_ABORTRETRYIGNORE:
        return {Abort, Retry, Ignore};
    case MB_YESNOCANCEL:
        return {Yes, No, Cancel};
    case MB_YESNO:
        return {Yes, No};
    case MB_RETRYCANCEL:
        return {Retry, Cancel};
    default:
        return {Ok};
    }
}

int DefaultIndexOf(unsigned Flags, qsizetype ButtonCount) {
    // The default index sits in bits 8 to 11, so MB_DEFBUTTON2 (0x100) gives 1. An index past the
    // last button falls back to the first, so MB_YESNO | MB_DEFBUTTON3 defaults to Yes.
    const int index = static_cast<int>((Flags & MB_DEFMASK) >> 8);
    return index < ButtonCount ? index : 0;
}

QMessageBox::Icon IconOf(unsigned Flags) {
    switch (Flags & MB_ICONMASK) {
    case MB_ICONERROR:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONWARNING:
        return QMessageBox::Warning;
    case MB_ICONINFORMATION:
        return QMessageBox::Information;
    // Any icon value other than the four known ones shows no icon.
    default:
        return QMessageBox::NoIcon;
    }
}

// Esc answers with the box's escape button; a box without one (Abort, Retry, Ignore) must be
// answered with a button: Esc and the window's close button do nothing there.
class TMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;
    // The button that Esc and the window's close button press. It stays null for
    // Abort/Retry/Ignore, which makes both do nothing.
    QAbstractButton* FEscape = nullptr;

protected:
    void keyPressEvent(QKeyEvent* Event) override {
        // Only an unmodified Esc is taken over. Accepting it keeps QMessageBox's own Esc handling
        // from running.
        if (Event->key() == Qt::Key_Escape && Event->modifiers() == Qt::NoModifier) {
            Event->accept();
            if (FEscape)
                FEscape->click();
            return;
        }
        QMessageBox::keyPressEvent(Event);
    }
    // A close request is always refused. The box then closes only through the escape button's
    // click, so clickedButton() is set.
    void closeEvent(QCloseEvent* Event) override {
        Event->ignore();
        if (FEscape)
            FEscape->click();
    }
};

int ShowBox(const QStringList& Lines, unsigned Flags, const QString& Caption) {
    // The lines end with CR LF each; the box shows them one per line.
    QString text;
    for (const QString& line : Lines)
        text += line + QStringLiteral("\r\n");
    // After the line-break conversion one trailing newline is dropped, so the box shows no empty
    // last line.
    text = LineBreaksTo(text, QStringLiteral("\n"));
    if (text.endsWith(u'\n'))
        text.chop(1);

    TMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(Caption);
    // Plain text keeps characters such as "<" in messages from being read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.setIcon(IconOf(Flags));
    const QList<TButton> buttons = ButtonsOf(Flags);
    QList<QAbstractButton*> widgets;
    for (const TButton& button : buttons)
        widgets += box.addButton(button.Standard);
    // addButton with a standard button returns a QPushButton, which is what makes this cast hold.
    box.setDefaultButton(static_cast<QPushButton*>(widgets[DefaultIndexOf(Flags, buttons.size())]));
    switch (Flags & MB_TYPEMASK) {
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
    case MB_RETRYCANCEL:
        box.FEscape = box.button(QMessageBox::Cancel);
        break;
    case MB_YESNO:
        box.FEscape = box.button(QMessageBox::No);
        break;
    case MB_ABORTRETRYIGNORE:
        break;
    // OK alone and unknown types escape with their single OK button.
    default:
        box.FEscape = widgets[0];
        break;
    }
    box.exec();
    // widgets runs parallel to buttons, so the clicked widget's position gives the answer code.
    // IDCANCEL is returned when no known button was clicked.
    const QAbstractButton* clicked = box.clickedButton();
    for (qsizetype i = 0; i < widgets.size(); ++i)
        if (widgets[i] == clicked)
            return buttons[i].Code;
    return IDCANCEL;
}

// The stamp pattern in the classic letters (y, m, d, h, n, s, z, quoted text) turned into
// QDateTime's; "mm" right after "h" means minutes. False for an unclosed quote.
bool StampPattern(const QString& Classic, QString& Pattern) {
    Pattern.clear();
    // Set by an h run and cleared only by an m run. In "hh:mm" the colon leaves it set, so mm
    // means minutes; elsewhere mm means month.
    bool afterHour = false;
    qsizetype i = 0;
    while (i < Classic.size()) {
        const QChar c = Classic[i];
        if (c == u'"' || c == u'\'') {
            const qsizetype end = Classic.indexOf(c, i + 1);
            if (end < 0)
                return false;
            // Quoted text becomes single-quoted literal text, with any single quotes inside
            // doubled as QDateTime expects.
            Pattern += u'\'' +
                       Classic.mid(i + 1, end - i - 1).replace(u'\'', QStringLiteral("''")) + u'\'';
            i = end + 1;
            continue;
        }
        // Counts a run of the same letter while ignoring case, so "YYYY" is handled like "yyyy".
        qsizetype run = 1;
        while (i + run < Classic.size() && Classic[i + run].toLower() == c.toLower())
            ++run;
        const QChar l = c.toLower();
        if (l == u'y') {
            // One or two y give a two-digit year; three or more give a four-digit year.
            Pattern += run <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
        } else if (l == u'm') {
            Pattern += afterHour ? QString(std::min<qsizetype>(run, 2), u'm')
                                 : QString(std::min<qsizetype>(run, 4), u'M');
            afterHour = false;
        } else if (l == u'd') {
            Pattern += QString(std::min<qsizetype>(run, 4), u'd');
        } else if (l == u'h') {
            Pattern += QString(std::min<qsizetype>(run, 2), u'H');
            afterHour = true;
        } else if (l == u'n') {
            Pattern += QString(std::min<qsizetype>(run, 2), u'm');
        } else if (l == u's') {
            Pattern += QString(std::min<qsizetype>(run, 2), u's');
        } else if (l == u'z') {
            Pattern += QStringLiteral("zzz");
        } else if (c.isLetter()) {
            // Other letters are quoted so QDateTime does not read them as its own pattern letters.
            // Traced, the default "yyyy-mm-dd (ddd) hh:nn:ss" becomes "yyyy-MM-dd (ddd) HH:mm:ss".
            Pattern += u'\'' + Classic.mid(i, run) + u'\'';
        } else {
            Pattern += Classic.mid(i, run);
        }
        i += run;
    }
    return true;
}

} // namespace

int AutoAnswer(unsigned Flags, QStringList& Lines) {
    const unsigned type = Flags & MB_TYPEMASK;
    // OK alone or an unknown button type needs no choice: IDOK, and no line is appended.
    if (type == MB_OK || type > MB_RETRYCANCEL)
        return IDOK;
    const QList<TButton> buttons = ButtonsOf(Flags);
    // AskYesNo's default flags MB_YESNO | MB_DEFBUTTON2 pick No, append "-> "Auto-No" (7)" and
    // return 7.
    const TButton& answer = buttons[DefaultIndexOf(Flags, buttons.size())];
    Lines += QStringLiteral("-> \"Auto-%1\" (%2)")
                 .arg(QString::fromLatin1(answer.Name), QString::number(answer.Code));
    return answer.Code;
}

int ShowMessageLines(const QStringList& Lines, unsigned Flags, bool Force, const QString& Caption) {
    if (Force || !MsgLog().Unattended()) {
        const QString title = Caption.isEmpty() ? ApplicationTitle() : StripAccel(Caption);
        return ShowBox(Lines, Flags, title);
    }
    try {
        // A copy is logged so the caller's Lines stays unchanged.
        QStringList logged = Lines;
        const int answer = AutoAnswer(Flags, logged);
        MsgLog().WriteEntry(logged, Caption);
        return answer;
    } catch (...) {
        MsgLog().WriteEntry(Lines, Caption);
        return IDOK;
    }
}

int ShowInformation(const QStringList& Lines, const QString& Caption, bool Force) {
    return ShowMessageLines(Lines, MB_ICONINFORMATION | MB_OK, Force, Caption);
}

int ShowError(const QStringList& Lines, const QString& Caption, bool Force) {
    return ShowMessageLines(Lines, MB_ICONERROR | MB_OK, Force, Caption);
}

int ShowWarning(const QStringList& Lines, const QString& Caption, bool Force) {
    return ShowMessageLines(Lines, MB_ICONWARNING | MB_OK, Force, Caption);
}

bool AskYesNo(const QStringList& Lines, const QString& Caption, bool Force, bool YesIsDefault) {
    // No is the default unless YesIsDefault is set, so Esc and the unattended answer both give
    // false.
    const unsigned flags = MB_ICONQUESTION | MB_YESNO | (YesIsDefault ? 0u : MB_DEFBUTTON2);
    return ShowMessageLines(Lines, flags, Force, Caption) == IDYES;
}

TKX_MsgLog::TKX_MsgLog()
    : FLogFileName(FileBesideProgram(QStringLiteral(".log"))),
      FStampFormat(QStringLiteral("yyyy-mm-dd (ddd) hh:nn:ss")) {}

bool TKX_MsgLog::WriteEntry(const QStringList& Lines, const QString& Caption) {
    // Entries are written only in unattended mode. Append mode keeps earlier entries, and QFile
    // creates the file when it is missing.
    if (!FUnattended || IsBlank(FLogFileName))
        return false;
    QFile file(FLogFileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;

    const QDateTime now = QDateTime::currentDateTime();
    QString pattern;
    QString stamp;
    // A bad pattern (an unclosed quote) still yields an entry, stamped with the locale's short
    // date-time and followed by the faulty format.
    if (StampPattern(FStampFormat, pattern))
        stamp = QLocale().toString(now, pattern);
    else
        stamp = QLocale().toString(now, QLocale::ShortFormat) + QStringLiteral(" [format error: ") +
                FStampFormat + u']';

    QStringList written;
    if (!IsBlank(Caption))
        written += StripAccel(Caption);
    written += Lines;
    QByteArray out;
    // Lines after the first are indented by the stamp's width plus one. The default format gives a
    // 25-character stamp for a three-letter day name, so the indent is 26 spaces and the text
    // lines up.
    const QString indent(stamp.size() + 1, u' ');
    for (qsizetype i = 0; i < written.size(); ++i)
        out += ((i == 0 ? stamp + u' ' : indent) + written[i] + QStringLiteral("\r\n")).toUtf8();
    // An empty entry still writes the stamp on a line of its own.
    if (written.isEmpty())
        out += (stamp + QStringLiteral(" \r\n")).toUtf8();
    // True only when every byte was written.
    return file.write(out) == out.size();
}

TKX_MsgLog& MsgLog() {
    // Built on first use; every later call shares this one instance and its settings.
    static TKX_MsgLog log;
    return log;
}
