#include "tools/reduce_command.h"

#include <QImage>
#include <QTextStream>
#include <memory>
#include <optional>
#include <utility>

#include "gif/gif_image.h"
#include "gif/reduce_colors.h"
#include "gif/sub_image.h"
#include "platform/bitmap.h"
#include "platform/exceptions.h"

namespace {

const std::pair<const char*, TReductionMethod> MethodNames[] = {
    {"none", redNone},         {"system20", redSystem20},
    {"halftone", redHalftone}, {"gray4", redGray4},
    {"mono", redMono},         {"cube216", redCube216},
    {"octree", redOctree},     {"octreeSystem", redOctreeSystem},
};

const std::pair<const char*, TDitherKind> DitherNames[] = {
    {"nearest", ditherNearest},
    {"floydSteinberg", ditherFloydSteinberg},
    {"stucki", ditherStucki},
    {"sierra", ditherSierra},
    {"jarvisJudiceNinke", ditherJarvisJudiceNinke},
    {"stevensonArce", ditherStevensonArce},
    {"burkes", ditherBurkes},
};

template <typename T, size_t N>
std::optional<T> FindName(const std::pair<const char*, T> (&Names)[N], const QString& Name) {
    for (const auto& [name, value] : Names)
        if (Name == QLatin1String(name))
            return value;
    return std::nullopt;
}

template <typename T, size_t N> QString NameList(const std::pair<const char*, T> (&Names)[N]) {
    QStringList names;
    for (const auto& entry : Names)
        names.append(entry.first);
    return names.join(", ");
}

int Usage() {
    QTextStream(stderr) << "usage: pelo-gif reduce [--method NAME] [--dither NAME] [--bits N] "
                           "[--rle] IN OUT.gif\n"
                        << "  methods: " << NameList(MethodNames) << " (default cube216)\n"
                        << "  dithers: " << NameList(DitherNames) << " (default nearest)\n"
                        << "  bits: 1 to 8, the colours of octree (default 8)\n";
    return 2;
}

} // namespace

int RunReduceCommand(const QStringList& Arguments) {
    TReductionMethod method = redCube216;
    TDitherKind dither = ditherNearest;
    int bits = 8;
    bool runLength = false;
    QStringList files;
    for (int i = 0; i < Arguments.size(); ++i) {
        const QString& argument = Arguments[i];
        const bool hasValue = i + 1 < Arguments.size();
        if (argument == "--rle") {
            runLength = true;
        } else if (argument == "--method") {
            const std::optional found = hasValue ? FindName(MethodNames, Arguments[++i])
                                                 : std::optional<TReductionMethod>();
            if (!found)
                return Usage();
            method = *found;
        } else if (argument == "--dither") {
            const std::optional found =
                hasValue ? FindName(DitherNames, Arguments[++i]) : std::optional<TDitherKind>();
            if (!found)
                return Usage();
            dither = *found;
        } else if (argument == "--bits") {
            bool ok = false;
            bits = hasValue ? Arguments[++i].toInt(&ok) : 0;
            if (!ok || bits < 1 || bits > 8)
                return Usage();
        } else if (argument.startsWith("--")) {
            return Usage();
        } else {
            files.append(argument);
        }
    }
    if (files.size() != 2)
        return Usage();

    const QImage picture(files[0]);
    if (picture.isNull()) {
        QTextStream(stderr) << "cannot read a picture from " << files[0] << "\n";
        return 1;
    }

    try {
        TBitmap bitmap;
        bitmap.SetImage(picture.convertToFormat(QImage::Format_BGR888), pf24bit, nullptr);

        TGIFImage image;
        image.SetReductionMethod(method);
        image.SetDitherKind(dither);
        image.SetReductionBitCount(bits);
        image.SetCompressionKind(runLength ? 1 : 0);
        auto owned = std::make_unique<TGIFSubImage>(&image);
        TGIFSubImage& frame = *owned;
        image.FrameList().AppendItem(std::move(owned));
        frame.Assign(bitmap);
        image.SetWidth(bitmap.Width());
        image.SetHeight(bitmap.Height());
        image.SaveToFile(files[1].toStdString());
    } catch (const Exception& error) {
        QTextStream(stderr) << QString::fromStdString(error.Message()) << "\n";
        return 1;
    }
    return 0;
}
