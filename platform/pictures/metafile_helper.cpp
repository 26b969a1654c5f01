// pelo-metafile: converts one metafile, read from standard input, to SVG on standard output.
// The metafile libraries are large C code fed with untrusted files, so the viewer runs this
// program in a child process with time, memory and output limits instead of linking them.
//
//   pelo-metafile emf WIDTH HEIGHT    enhanced metafile, drawn at WIDTH x HEIGHT pixels
//   pelo-metafile wmf                 metafile, drawn at its own size (96 pixels per inch)
//
// Output: a line "WIDTH HEIGHT" with the picture's size in pixels, then the SVG document. Exit
// status 0 on success; anything else (or a signal) is a failure.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <emf2svg.h>
#include <libwmf/api.h>
#include <libwmf/svg.h>

#ifdef PELO_METAFILE_TEST_HOOKS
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

bool WriteResult(unsigned Width, unsigned Height, const char* Svg, size_t Size) {
    const std::string head = std::to_string(Width) + " " + std::to_string(Height) + "\n";
    return WriteAll(head.data(), head.size()) && WriteAll(Svg, Size);
}

int ConvertEnhanced(std::vector<char>& Data, unsigned Width, unsigned Height) {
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
    if (!ok || !svg || size == 0) {
        std::free(svg);
        return 1;
    }
    const bool written = WriteResult(Width, Height, svg, size);
    std::free(svg);
    return written ? 0 : 1;
}

int ConvertStandard(std::vector<char>& Data) {
    wmfAPI_Options options{};
    options.function = wmf_svg_function;
    wmfAPI* api = nullptr;
    if (wmf_api_create(&api, WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL, &options) != wmf_E_None)
        return 1;
    int status = 1;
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
        device->out = wmf_stream_create(api, nullptr);
        device->bbox = box;
        device->width = width;
        device->height = height;
        const bool played = wmf_play(api, 0, &box) == wmf_E_None;
        char* svg = nullptr;
        unsigned long size = 0;
        wmf_stream_destroy(api, device->out, &svg, &size);
        if (played && svg && size > 0 && WriteResult(width, height, svg, size))
            status = 0;
        // The memory stream's buffer belongs to the library's allocator, freed with the api.
        wmf_mem_close(api);
    }
    wmf_api_destroy(api);
    return status;
}

#ifdef PELO_METAFILE_TEST_HOOKS
// Test builds only: behave like a decoder gone wrong, to check the parent's limits.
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
}
#endif

} // namespace

int main(int argc, char** argv) {
    const std::string kind = argc > 1 ? argv[1] : "";
    if (!((kind == "emf" && argc == 4) || (kind == "wmf" && argc == 2))) {
        std::fputs("usage: pelo-metafile emf WIDTH HEIGHT < file.emf\n"
                   "       pelo-metafile wmf < file.wmf\n",
                   stderr);
        return 2;
    }
    std::vector<char> data;
    if (!ReadInput(data) || data.empty())
        return 1;
#ifdef PELO_METAFILE_TEST_HOOKS
    RunTestHook();
#endif
    if (kind == "wmf")
        return ConvertStandard(data);
    const long width = std::strtol(argv[2], nullptr, 10);
    const long height = std::strtol(argv[3], nullptr, 10);
    if (width <= 0 || height <= 0 || width > 65535 || height > 65535)
        return 2;
    return ConvertEnhanced(data, static_cast<unsigned>(width), static_cast<unsigned>(height));
}
