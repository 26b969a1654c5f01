// Message boxes that can answer themselves, and the log they write when they do.
//
// A message is a list of lines, a set of flags in the classic message-box encoding (buttons in
// the low four bits, an icon, a default button) and a caption. With MsgLog().SetUnattended(true)
// boxes are not shown: each is answered with its default button and written to the log file.
#pragma once

#include <QString>
#include <QStringList>

// Buttons (low four bits of the flags).
inline constexpr unsigned MB_OK = 0x0;
inline constexpr unsigned MB_OKCANCEL = 0x1;
inline constexpr unsigned MB_ABORTRETRYIGNORE = 0x2;
inline constexpr unsigned MB_YESNOCANCEL = 0x3;
inline constexpr unsigned MB_YESNO = 0x4;
inline constexpr unsigned MB_RETRYCANCEL = 0x5;
inline constexpr unsigned MB_TYPEMASK = 0xF;
// Icons.
inline constexpr unsigned MB_ICONERROR = 0x10;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_ICONWARNING = 0x30;
inline constexpr unsigned MB_ICONINFORMATION = 0x40;
inline constexpr unsigned MB_ICONMASK = 0xF0;
// Default button: the first unless one of these is given.
inline constexpr unsigned MB_DEFBUTTON1 = 0x000;
inline constexpr unsigned MB_DEFBUTTON2 = 0x100;
inline constexpr unsigned MB_DEFBUTTON3 = 0x200;
inline constexpr unsigned MB_DEFBUTTON4 = 0x300;
inline constexpr unsigned MB_DEFMASK = 0xF00;

// Answers.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Shows Lines (each ending a line) with Flags; the caption is the application title when Caption
// is empty, else Caption without its first "&". Force shows the box also when unattended.
// Returns the answer code. Esc answers Cancel when the box has a Cancel button, OK in a box with
// OK alone and No in a Yes/No box; an Abort/Retry/Ignore box must be answered with a button.
int ShowMessageLines(const QStringList& Lines, unsigned Flags = MB_OK, bool Force = false,
                     const QString& Caption = QString());
int ShowInformation(const QStringList& Lines, const QString& Caption = QString(),
                    bool Force = false);
int ShowError(const QStringList& Lines, const QString& Caption = QString(), bool Force = false);
int ShowWarning(const QStringList& Lines, const QString& Caption = QString(), bool Force = false);
// Yes and No with the question icon; No is the default unless YesIsDefault. True for Yes.
bool AskYesNo(const QStringList& Lines, const QString& Caption = QString(), bool Force = false,
              bool YesIsDefault = false);

// The unattended answer of a box with Flags: the default button's code (1 when the buttons are
// OK alone or unknown). Appends the line "-> \"Auto-<button>\" (<code>)" to Lines except in those
// two cases.
int AutoAnswer(unsigned Flags, QStringList& Lines);

class TKX_MsgLog {
public:
    TKX_MsgLog();

    bool Unattended() const { return FUnattended; }
    void SetUnattended(bool Value) { FUnattended = Value; }
    // Initially the program's file name with the extension ".log".
    const QString& LogFileName() const { return FLogFileName; }
    void SetLogFileName(const QString& Value) { FLogFileName = Value; }
    // Date-time format of an entry's first line, in the classic pattern letters
    // (yyyy mm dd ddd hh nn ss); initially "yyyy-mm-dd (ddd) hh:nn:ss".
    const QString& StampFormat() const { return FStampFormat; }
    void SetStampFormat(const QString& Value) { FStampFormat = Value; }

    // Appends a stamped entry when unattended and the log can be opened; silently does nothing
    // otherwise. True when the entry was written.
    bool WriteEntry(const QStringList& Lines, const QString& Caption);

private:
    bool FUnattended = false;
    QString FLogFileName;
    QString FStampFormat;
};

// The program's one log.
TKX_MsgLog& MsgLog();
