#include "support/message_boxes.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QFile>
#include <QKeyEvent>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>

#include "support/utilities.h"

namespace {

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
    const int Index = static_cast<int>((Flags & MB_DEFMASK) >> 8);
    return Index < ButtonCount ? Index : 0;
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
    default:
        return QMessageBox::NoIcon;
    }
}

// Esc answers with the box's escape button; a box without one (Abort, Retry, Ignore) must be
// answered with a button: Esc and the window's close button do nothing there.
class TMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;
    QAbstractButton* FEscape = nullptr;

protected:
    void keyPressEvent(QKeyEvent* Event) override {
        if (Event->key() == Qt::Key_Escape && Event->modifiers() == Qt::NoModifier) {
            Event->accept();
            if (FEscape)
                FEscape->click();
            return;
        }
        QMessageBox::keyPressEvent(Event);
    }
    void closeEvent(QCloseEvent* Event) override {
        Event->ignore();
        if (FEscape)
            FEscape->click();
    }
};

int ShowBox(const QStringList& Lines, unsigned Flags, const QString& Caption) {
    // The lines end with CR LF each; the box shows them one per line.
    QString Text;
    for (const QString& Line : Lines)
        Text += Line + QStringLiteral("\r\n");
    Text = LineBreaksTo(Text, QStringLiteral("\n"));
    if (Text.endsWith(u'\n'))
        Text.chop(1);

    TMessageBox Box(QApplication::activeWindow());
    Box.setWindowTitle(Caption);
    Box.setTextFormat(Qt::PlainText);
    Box.setText(Text);
    Box.setIcon(IconOf(Flags));
    const QList<TButton> Buttons = ButtonsOf(Flags);
    QList<QAbstractButton*> Widgets;
    for (const TButton& Button : Buttons)
        Widgets += Box.addButton(Button.Standard);
    Box.setDefaultButton(static_cast<QPushButton*>(Widgets[DefaultIndexOf(Flags, Buttons.size())]));
    switch (Flags & MB_TYPEMASK) {
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
    case MB_RETRYCANCEL:
        Box.FEscape = Box.button(QMessageBox::Cancel);
        break;
    case MB_YESNO:
        Box.FEscape = Box.button(QMessageBox::No);
        break;
    case MB_ABORTRETRYIGNORE:
        break;
    default:
        Box.FEscape = Widgets[0];
        break;
    }
    Box.exec();
    const QAbstractButton* Clicked = Box.clickedButton();
    for (qsizetype I = 0; I < Widgets.size(); ++I)
        if (Widgets[I] == Clicked)
            return Buttons[I].Code;
    return IDCANCEL;
}

// The stamp pattern in the classic letters (y, m, d, h, n, s, z, quoted text) turned into
// QDateTime's; "mm" right after "h" means minutes. False for an unclosed quote.
bool StampPattern(const QString& Classic, QString& Pattern) {
    Pattern.clear();
    bool AfterHour = false;
    qsizetype I = 0;
    while (I < Classic.size()) {
        const QChar C = Classic[I];
        if (C == u'"' || C == u'\'') {
            const qsizetype End = Classic.indexOf(C, I + 1);
            if (End < 0)
                return false;
            Pattern += u'\'' +
                       Classic.mid(I + 1, End - I - 1).replace(u'\'', QStringLiteral("''")) + u'\'';
            I = End + 1;
            continue;
        }
        qsizetype Run = 1;
        while (I + Run < Classic.size() && Classic[I + Run].toLower() == C.toLower())
            ++Run;
        const QChar L = C.toLower();
        if (L == u'y') {
            Pattern += Run <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
        } else if (L == u'm') {
            Pattern += AfterHour ? QString(std::min<qsizetype>(Run, 2), u'm')
                                 : QString(std::min<qsizetype>(Run, 4), u'M');
            AfterHour = false;
        } else if (L == u'd') {
            Pattern += QString(std::min<qsizetype>(Run, 4), u'd');
        } else if (L == u'h') {
            Pattern += QString(std::min<qsizetype>(Run, 2), u'H');
            AfterHour = true;
        } else if (L == u'n') {
            Pattern += QString(std::min<qsizetype>(Run, 2), u'm');
        } else if (L == u's') {
            Pattern += QString(std::min<qsizetype>(Run, 2), u's');
        } else if (L == u'z') {
            Pattern += QStringLiteral("zzz");
        } else if (C.isLetter()) {
            Pattern += u'\'' + Classic.mid(I, Run) + u'\'';
        } else {
            Pattern += Classic.mid(I, Run);
        }
        I += Run;
    }
    return true;
}

} // namespace

int AutoAnswer(unsigned Flags, QStringList& Lines) {
    const unsigned Type = Flags & MB_TYPEMASK;
    if (Type == MB_OK || Type > MB_RETRYCANCEL)
        return IDOK;
    const QList<TButton> Buttons = ButtonsOf(Flags);
    const TButton& Answer = Buttons[DefaultIndexOf(Flags, Buttons.size())];
    Lines += QStringLiteral("-> \"Auto-%1\" (%2)")
                 .arg(QString::fromLatin1(Answer.Name), QString::number(Answer.Code));
    return Answer.Code;
}

int ShowMessageLines(const QStringList& Lines, unsigned Flags, bool Force, const QString& Caption) {
    if (Force || !MsgLog().Unattended()) {
        const QString Title = Caption.isEmpty() ? ApplicationTitle() : StripAccel(Caption);
        return ShowBox(Lines, Flags, Title);
    }
    try {
        QStringList Logged = Lines;
        const int Answer = AutoAnswer(Flags, Logged);
        MsgLog().WriteEntry(Logged, Caption);
        return Answer;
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
    const unsigned Flags = MB_ICONQUESTION | MB_YESNO | (YesIsDefault ? 0u : MB_DEFBUTTON2);
    return ShowMessageLines(Lines, Flags, Force, Caption) == IDYES;
}

TKX_MsgLog::TKX_MsgLog()
    : FLogFileName(FileBesideProgram(QStringLiteral(".log"))),
      FStampFormat(QStringLiteral("yyyy-mm-dd (ddd) hh:nn:ss")) {}

bool TKX_MsgLog::WriteEntry(const QStringList& Lines, const QString& Caption) {
    if (!FUnattended || IsBlank(FLogFileName))
        return false;
    QFile File(FLogFileName);
    if (!File.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;

    const QDateTime Now = QDateTime::currentDateTime();
    QString Pattern;
    QString Stamp;
    if (StampPattern(FStampFormat, Pattern))
        Stamp = QLocale().toString(Now, Pattern);
    else
        Stamp = QLocale().toString(Now, QLocale::ShortFormat) + QStringLiteral(" [format error: ") +
                FStampFormat + u']';

    QStringList Written;
    if (!IsBlank(Caption))
        Written += StripAccel(Caption);
    Written += Lines;
    QByteArray Out;
    const QString Indent(Stamp.size() + 1, u' ');
    for (qsizetype I = 0; I < Written.size(); ++I)
        Out += ((I == 0 ? Stamp + u' ' : Indent) + Written[I] + QStringLiteral("\r\n")).toUtf8();
    if (Written.isEmpty())
        Out += (Stamp + QStringLiteral(" \r\n")).toUtf8();
    return File.write(Out) == Out.size();
}

TKX_MsgLog& MsgLog() {
    static TKX_MsgLog Log;
    return Log;
}
