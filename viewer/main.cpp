// The program entry: the application titled "Pelo", the main window, the preferences window and
// the message loop until the main window closes.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <malloc.h>
#include <string>

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "gif/gif_defaults.h"
#include "platform/main_thread.h"
#include "platform/picture.h"
#include "platform/picture_prefetch.h"
#include "settings/form_config.h"
#include "settings/kx_app.h"
#include "support/message_boxes.h"
#include "viewer/application_style.h"
#include "viewer/main_window.h"
#include "viewer/picture_kinds.h"
#include "viewer/progressive_decode.h"
#include "viewer/quit_signals.h"
#include "viewer/window_icon.h"

namespace {

// A picture named on the command line is read and decoded on a second core while the window is
// being built. Metafiles (converted in a child process) and icons (read by a Qt plug-in) load when
// the window asks for them.
//
// GIF and JPEG decode with our own code and start before the application exists, so that they
// overlap its construction too. A bitmap of a layout our own DIB code leaves to Qt (run-length
// compressed, unusual colour masks) goes through Qt's image reader, which looks up its plug-ins:
// no thread may do that while QApplication is being constructed, so bitmaps start after it.
enum class TPrefetchStart { BeforeApplication, AfterApplication };

void PrefetchArgument(int argc, char* argv[], TPrefetchStart When) {
    if (argc < 2)
        return;
    std::string extension = std::filesystem::path(argv[1]).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const bool ownDecoder = extension == ".gif" || extension == ".jpg" || extension == ".jpeg";
    // A GIF's first frame is shown while the rest is decoded: its prefetch is followed.
    if (When == TPrefetchStart::BeforeApplication && extension == ".gif")
        PrefetchProgressively(argv[1]);
    else if (When == TPrefetchStart::BeforeApplication ? ownDecoder : extension == ".bmp")
        TPicture::PrefetchFile(argv[1]);
}

} // namespace

int main(int argc, char* argv[]) {
    // Before any picture is read (the prefetch below reads on another thread): an animation
    // holds its frames as read and unpacks only the few being shown.
    KeepFramesPacked = true;
    // Large blocks (frames being unpacked, bitmaps) always straight from the system and back to
    // it when freed. glibc otherwise raises the threshold after the first such block is freed,
    // and the blocks of an animation unpacked and packed again while it plays then leave holes
    // in the heap that it never returns.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    RegisterPictureKinds();
    PrefetchArgument(argc, argv, TPrefetchStart::BeforeApplication);
    QApplication application(argc, argv);
    PrefetchArgument(argc, argv, TPrefetchStart::AfterApplication);
    QApplication::setStyle(new TApplicationStyle);
    // The title only: a display name would be appended to every caption a second time.
    QApplication::setApplicationName(QStringLiteral("Pelo"));
    // Lets a Wayland compositor match the window with the installed desktop entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.varnholt.Pelo"));
    // Qt's own texts (standard dialog buttons, file and colour dialogs) in the user's language.
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(), QStringLiteral("qt"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);
    SetMainThread();
    MsgLog();

    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    // Both windows show the texts of this store; it outlives them.
    TTextStore texts;
    auto* window = new TformPelo(texts, arguments);
    window->setAttribute(Qt::WA_DeleteOnClose);
    TKx_App app(window);
    auto* config = new TformConfig(*window, app, texts, window);
    window->SetConfig(config, &app);
    TQuitSignals quitSignals(window);
    new TWindowIconAfterFirstPaint(window, QStringLiteral(":/icons/pelo.svg"));
    window->show();
    const int status = QApplication::exec();
    // A prefetch the window never took (it was closed before it opened the picture) may still be
    // decoding through Qt: it ends while the application still exists.
    DropPicturePrefetch();
    DropPrefetchDecode();
    return status;
}
