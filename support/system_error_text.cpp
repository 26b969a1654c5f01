// System error texts. The program's messages about system errors speak of the classic error
// codes (2 file not found, 3 path not found, 5 access denied...); errno values are mapped
// onto them, and each has a fixed English text, so that messages do not follow the wording of
// whichever C library the program runs on.
#include "support/system_error_text.h"

#include <cerrno>

#include "support/text_utilities.h"

namespace {

struct TErrorText {
    int Code;
    const char* Text;
};

constexpr TErrorText Texts[] = {
    {0, "The operation completed successfully"},
    {2, "The file was not found"},
    {3, "The folder was not found"},
    {4, "Too many files are open"},
    {5, "Access is denied"},
    {6, "The file handle is invalid"},
    {8, "Not enough memory"},
    {13, "The data is invalid"},
    {17, "The file cannot be moved to another file system"},
    {19, "The file or medium is write-protected"},
    {32, "The file is in use by another process"},
    {80, "The file exists"},
    {87, "The parameter is incorrect"},
    {112, "There is not enough space on the disk"},
    {145, "The folder is not empty"},
    {206, "The file name is too long"},
    {1117, "An input or output error occurred"},
    {1155, "No application is associated with this kind of file"},
    {1921, "The name cannot be resolved: too many symbolic links"},
};

// Codes outside the classic set keep the errno value beside a marker bit, so they stay apart.
constexpr int UnmappedErrnoBit = 0x20000000;

int CodeOfErrno(int Errno) {
    switch (Errno) {
    case 0:
        return 0;
    case ENOENT:
        return 2;
    case ENOTDIR:
        return 3;
    case EMFILE:
    case ENFILE:
        return 4;
    case EACCES:
    case EPERM:
    case EISDIR:
        return 5;
    case EBADF:
        return 6;
    case ENOMEM:
        return 8;
    case EXDEV:
        return 17;
    case EROFS:
        return 19;
    case EBUSY:
    case ETXTBSY:
        return 32;
    case EEXIST:
        return 80;
    case EINVAL:
        return 87;
    case ENOSPC:
    case EDQUOT:
        return 112;
    case ENOTEMPTY:
        return 145;
    case ENAMETOOLONG:
        return 206;
    case EIO:
        return 1117;
    case ELOOP:
        return 1921;
    default:
        return UnmappedErrnoBit | Errno;
    }
}

// The text without trailing blanks and full stops; empty for codes without one.
QString MessageOf(int Code) {
    for (const TErrorText& entry : Texts)
        if (entry.Code == Code) {
            QString text = QString::fromLatin1(entry.Text);
            while (!text.isEmpty() && (text.back() == u' ' || text.back() == u'.'))
                text.chop(1);
            return text;
        }
    return QString();
}

} // namespace

int LastSystemError() {
    return CodeOfErrno(errno);
}

int SystemErrorCodeOfErrno(int Errno) {
    return CodeOfErrno(Errno);
}

QString SystemMessage(int Code) {
    return MessageOf(Code == -1 ? LastSystemError() : Code);
}

QString SystemErrorText(int Code) {
    if (Code == -1)
        Code = LastSystemError();
    QString message = MessageOf(Code);
    if (Code == 0)
        return message;
    QString number =
        QStringLiteral("[0x%1]").arg(static_cast<uint32_t>(Code), 4, 16, QLatin1Char('0'));
    if (IsBlank(message))
        return number;
    QString result = message + u' ' + number;
    if (!result.endsWith(u'.'))
        result += u'.';
    return result;
}
