// pelo-metafile: draws one metafile, read from standard input, and writes its pixels on standard
// output. The metafile libraries are large C code fed with untrusted files and make SVG that holds
// the file's own text, so the viewer runs this program in a child process with time, memory and
// output limits instead of linking them, and takes back only pixels (metafile_pixels.h).
//
//   pelo-metafile emf WIDTH HEIGHT    enhanced metafile, drawn at WIDTH x HEIGHT pixels
//   pelo-metafile wmf                 metafile, drawn at its own size (96 pixels per inch)
//
// Before the libraries see the metafile the helper closes what it inherited and confines itself
// (metafile_helper_confinement.h); the SVG is stripped of every reference out of the document
// before it is drawn (metafile_svg_filter.h). A picture beyond the pixel limit is answered with
// the header alone. Exit status 0 on success; anything else (or a signal) is a failure.
#include <signal.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <emf2svg.h>
#include <libwmf/api.h>
#include <libwmf/ipa.h>
#include <libwmf/svg.h>

#include "platform/pictures/metafile_emf_text.h"
#include "platform/pictures/metafile_helper_confinement.h"
#include "platform/pictures/metafile_pixels.h"
#include "platform/pictures/metafile_svg_filter.h"

#ifdef PELO_METAFILE_TEST_HOOKS
#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <chrono>
#include <thread>
#endif

namespace {

// The parent sends no more than this; anything longer is refused rather than read on.
constexpr size_t InputLimit = size_t{64} * 1024 * 1024;

bool ReadInput(std::vector<char>& Data) {
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n == 0)
            return true;
        if (n < 0)
            return false;
        if (Data.size() + static_cast<size_t>(n) > InputLimit)
            return false;
        Data.insert(Data.end(), buffer, buffer + n);
    }
}

bool WriteAll(const char* Data, size_t Size) {
    while (Size > 0) {
        const ssize_t n = write(STDOUT_FILENO, Data, Size);
        if (n <= 0)
            return false;
        Data += n;
        Size -= static_cast<size_t>(n);
    }
    return true;
}

struct TDrawing {
    unsigned Width = 0;
    unsigned Height = 0;
    QByteArray Svg;
};

std::optional<TDrawing> ConvertEnhanced(std::vector<char>& Data, unsigned Width, unsigned Height) {
    TameEnhancedMetafileText(Data);
    generatorOptions options{};
    char nameSpace[] = "";
    options.nameSpace = nameSpace;
    options.verbose = false;
    options.emfplus = true;
    options.svgDelimiter = true;
    options.imgWidth = Width;
    options.imgHeight = Height;
    char* svg = nullptr;
    size_t size = 0;
    const int ok = emf2svg(Data.data(), Data.size(), &svg, &size, &options);
    std::optional<TDrawing> drawing;
    if (ok && svg && size > 0)
        drawing = TDrawing{Width, Height, QByteArray(svg, static_cast<qsizetype>(size))};
    std::free(svg);
    return drawing;
}

// The metafile library's SVG layer writes text as it comes; the text is escaped here first so
// it stays text.
void (*drawPlainText)(wmfAPI*, wmfDrawText_t*) = nullptr;

void DrawEscapedText(wmfAPI* Api, wmfDrawText_t* Text) {
    if (!Text->str) {
        drawPlainText(Api, Text);
        return;
    }
    std::string escaped;
    for (const char* c = Text->str; *c; ++c) {
        const auto byte = static_cast<unsigned char>(*c);
        switch (byte) {
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '&':
            escaped += "&amp;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        case '\'':
            escaped += "&apos;";
            break;
        default:
            // The text is in a single-byte character set, the SVG in UTF-8: bytes above ASCII
            // are written as the Latin-1 characters they most often are. Control characters are
            // not allowed in XML at all.
            if (byte >= 0x80)
                escaped += "&#" + std::to_string(byte) + ";";
            else if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r')
                escaped += ' ';
            else
                escaped += static_cast<char>(byte);
        }
    }
    wmfDrawText_t copy = *Text;
    copy.str = escaped.data();
    drawPlainText(Api, &copy);
}

std::optional<TDrawing> ConvertStandard(std::vector<char>& Data) {
    wmfAPI_Options options{};
    options.function = wmf_svg_function;
    wmfAPI* api = nullptr;
    if (wmf_api_create(&api, WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL, &options) != wmf_E_None)
        return std::nullopt;
    auto* functions = static_cast<wmfFunctionReference*>(api->function_reference);
    drawPlainText = functions->draw_text;
    functions->draw_text = DrawEscapedText;
    std::optional<TDrawing> drawing;
    wmfD_Rect box{};
    unsigned width = 0;
    unsigned height = 0;
    wmf_svg_t* device = WMF_SVG_GetData(api);
    if (wmf_mem_open(api, reinterpret_cast<unsigned char*>(Data.data()),
                     static_cast<long>(Data.size())) == wmf_E_None &&
        wmf_scan(api, 0, &box) == wmf_E_None &&
        wmf_display_size(api, &width, &height, 96, 96) == wmf_E_None && width > 0 && height > 0) {
        // A placeable metafile's frame is its box, not the box of what it draws: keep the
        // margins. The player's device units are points, from the window origin.
        const wmfPlaceableMetaHeader* placeable = api->File->pmh;
        if (api->File->placeable && placeable && placeable->Inch > 0) {
            const double inch = placeable->Inch;
            box.TL.x = 0;
            box.TL.y = 0;
            box.BR.x =
                static_cast<float>(std::abs(placeable->Right - placeable->Left) * 72.0 / inch);
            box.BR.y =
                static_cast<float>(std::abs(placeable->Bottom - placeable->Top) * 72.0 / inch);
        }
        if (!MetafilePixelsFit(width, height)) {
            // Too large to draw: only the size is answered.
            drawing = TDrawing{width, height, {}};
        } else {
            device->out = wmf_stream_create(api, nullptr);
            device->bbox = box;
            device->width = width;
            device->height = height;
            const bool played = wmf_play(api, 0, &box) == wmf_E_None;
            char* svg = nullptr;
            unsigned long size = 0;
            wmf_stream_destroy(api, device->out, &svg, &size);
            if (played && svg && size > 0)
                drawing = TDrawing{width, height, QByteArray(svg, static_cast<qsizetype>(size))};
        }
        // The memory stream's buffer belongs to the library's allocator, freed with the api.
        wmf_mem_close(api);
    }
    wmf_api_destroy(api);
    return drawing;
}

bool WriteHeader(unsigned Width, unsigned Height) {
    char header[MetafilePixelsHeaderSize];
    std::memcpy(header, MetafilePixelsMagic, sizeof MetafilePixelsMagic);
    const uint32_t size[2] = {Width, Height};
    std::memcpy(header + sizeof MetafilePixelsMagic, size, sizeof size);
    return WriteAll(header, sizeof header);
}

// Draws the confined SVG and writes the pixels; a picture beyond the limit gets its size only.
int Answer(const TDrawing& Drawing) {
    if (!MetafilePixelsFit(Drawing.Width, Drawing.Height))
        return WriteHeader(Drawing.Width, Drawing.Height) ? 0 : 1;
    const std::optional<QByteArray> svg = ConfineSvg(Drawing.Svg);
    if (!svg)
        return 1;
    QSvgRenderer renderer(*svg);
    if (!renderer.isValid())
        return 1;
    QImage image(static_cast<int>(Drawing.Width), static_cast<int>(Drawing.Height),
                 QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return 1;
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(0, 0, image.width(), image.height()));
    painter.end();
    // 32-bit rows have no padding: the bits are the rows back to back.
    return WriteHeader(Drawing.Width, Drawing.Height) &&
                   WriteAll(reinterpret_cast<const char*>(image.constBits()),
                            static_cast<size_t>(image.sizeInBytes()))
               ? 0
               : 1;
}

#ifdef PELO_METAFILE_TEST_HOOKS
// Test builds only: misbehave before any confinement the helper does itself, as a library that
// runs code at load time could, to check what the viewer's own limits catch.
void RunStartHook() {
    const char* hook = std::getenv("PELO_METAFILE_TEST");
    if (!hook)
        return;
    if (std::strcmp(hook, "descriptors") == 0) {
        // Fails unless 0, 1 and 2 are the only descriptors: the input and output pipes, and
        // the null device for errors.
        DIR* folder = opendir("/proc/self/fd");
        if (!folder)
            std::exit(3);
        const int own = dirfd(folder);
        while (const dirent* entry = readdir(folder)) {
            if (entry->d_name[0] == '.')
                continue;
            const int fd = std::atoi(entry->d_name);
            struct stat status {};
            if (fd == own)
                continue;
            const bool expected =
                fd <= 2 && fstat(fd, &status) == 0 &&
                (S_ISFIFO(status.st_mode) ||
                 (fd == 2 && S_ISCHR(status.st_mode) && status.st_rdev == makedev(1, 3)));
            if (!expected) {
                std::fprintf(stderr, "descriptor %d\n", fd);
                std::exit(3);
            }
        }
        closedir(folder);
    }
    if (std::strcmp(hook, "fork") == 0) {
        // A grandchild that sleeps on, holding nothing: the viewer must end it.
        if (fork() == 0) {
            for (;;)
                pause();
        }
    }
    if (std::strcmp(hook, "write") == 0) {
        // Writes to the file the environment names, then draws as usual.
        if (const char* path = std::getenv("PELO_METAFILE_TEST_FILE")) {
            const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (fd >= 0) {
                const ssize_t n = write(fd, "written", 7);
                static_cast<void>(n);
                close(fd);
            }
        }
    }
}

// Test builds only: behave like a decoder gone wrong once confined, to check the limits.
void RunTestHook() {
    const char* hook = std::getenv("PELO_METAFILE_TEST");
    if (!hook)
        return;
    if (std::strcmp(hook, "spin") == 0) {
        volatile unsigned long n = 0;
        for (;;)
            n = n + 1;
    }
    if (std::strcmp(hook, "sleep") == 0) {
        for (;;)
            std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    if (std::strcmp(hook, "allocate") == 0) {
        // Reserve without end, as a runaway decoder growing its buffers does, and abort as such
        // a library does when the allocation finally fails. The address-space cap ends this
        // whether or not the pages are touched; touching one byte keeps the block real.
        for (;;) {
            auto* block = static_cast<char*>(std::malloc(size_t{64} * 1024 * 1024));
            if (!block)
                std::abort();
            block[0] = 1;
        }
    }
    if (std::strcmp(hook, "flood") == 0) {
        static char block[65536];
        std::memset(block, '<', sizeof block);
        for (;;)
            if (!WriteAll(block, sizeof block))
                std::exit(1);
    }
    if (std::strcmp(hook, "crash") == 0)
        std::abort();
    if (std::strcmp(hook, "escape") == 0) {
        // Every way out a hijacked decoder would try; exit 3 on the first that works.
        const char* path = std::getenv("PELO_METAFILE_TEST_FILE");
        const pid_t child = fork();
        if (child == 0)
            _exit(0);
        const bool escaped = child >= 0 || socket(AF_UNIX, SOCK_STREAM, 0) >= 0 ||
                             (path && open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600) >= 0) ||
                             (path && open(path, O_RDWR) >= 0) || kill(getppid(), 0) == 0;
        if (escaped)
            std::exit(3);
        char* const arguments[] = {const_cast<char*>("/bin/true"), nullptr};
        execv("/bin/true", arguments);
    }
}
#endif

} // namespace

int main(int argc, char** argv) {
    // With no room for files, a write fails instead of ending the helper by signal.
    signal(SIGXFSZ, SIG_IGN);
#ifdef PELO_METAFILE_TEST_HOOKS
    RunStartHook();
#endif
    CloseInheritedDescriptors();
    const std::string kind = argc > 1 ? argv[1] : "";
    if (!((kind == "emf" && argc == 4) || (kind == "wmf" && argc == 2))) {
        std::fputs("usage: pelo-metafile emf WIDTH HEIGHT < file.emf\n"
                   "       pelo-metafile wmf < file.wmf\n",
                   stderr);
        return 2;
    }
    long width = 0;
    long height = 0;
    if (kind == "emf") {
        width = std::strtol(argv[2], nullptr, 10);
        height = std::strtol(argv[3], nullptr, 10);
        if (width <= 0 || height <= 0 || width > 65535 || height > 65535)
            return 2;
    }
    std::vector<char> data;
    if (!ReadInput(data) || data.empty())
        return 1;

    // Text needs fonts, and fonts a GUI application; the offscreen platform needs no display.
    // Qt is given no arguments of the caller's.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QGuiApplication application(qtArgc, qtArgv);
    // The font list is read now, while files may still be opened freely.
    static_cast<void>(QFontDatabase::families());
    if (!ConfineHelper())
        return 1;
#ifdef PELO_METAFILE_TEST_HOOKS
    RunTestHook();
#endif
    const std::optional<TDrawing> drawing =
        kind == "wmf"
            ? ConvertStandard(data)
            : ConvertEnhanced(data, static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (!drawing)
        return 1;
    return Answer(*drawing);
}
