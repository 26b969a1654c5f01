#include "platform/pictures/metafile_svg_filter.h"

#include <random>
#include <vector>

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

QStringView LocalName(QStringView QualifiedName) {
    const qsizetype colon = QualifiedName.lastIndexOf(u':');
    return colon < 0 ? QualifiedName : QualifiedName.mid(colon + 1);
}

bool IsLocalReference(QStringView Value) {
    return Value.trimmed().startsWith(u'#');
}

// Every url(...) in Value names something inside the document ("url(#id)", quoted or not).
bool UrlsStayInside(QStringView Value) {
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = Value.indexOf(u"url(", from, Qt::CaseInsensitive);
        if (at < 0)
            return true;
        QStringView argument = Value.mid(at + 4).trimmed();
        if (argument.startsWith(u'"') || argument.startsWith(u'\''))
            argument = argument.mid(1).trimmed();
        if (!argument.startsWith(u'#'))
            return false;
        from = at + 4;
    }
}

// Style sheets may pull in other style sheets and fonts; inside a metafile's picture they never
// need to.
bool StyleStaysInside(QStringView Text) {
    return !Text.contains(u"@import", Qt::CaseInsensitive) && UrlsStayInside(Text);
}

// An inline image whose bytes start like one of the raster kinds the picture may embed. The SVG
// renderer decodes whatever follows the last "base64," and guesses the kind from the bytes, so
// another document kind inside (an SVG with references of its own) must not pass.
bool IsInlineRasterImage(QStringView Value) {
    // Not trimmed: with a space before it the renderer would take the value for a path.
    const QStringView uri = Value;
    if (!uri.startsWith(u"data:", Qt::CaseInsensitive))
        return false;
    const qsizetype marker = uri.lastIndexOf(u"base64,");
    if (marker < 0)
        return false;
    QByteArray head;
    for (QChar c : uri.mid(marker + 7)) {
        if (head.size() == 16)
            break;
        if (c.isLetterOrNumber() || c == u'+' || c == u'/')
            head.append(static_cast<char>(c.unicode()));
        else if (!c.isSpace())
            break;
    }
    const QByteArray bytes = QByteArray::fromBase64(head);
    static const QByteArray signatures[] = {
        QByteArray("\x89PNG\r\n\x1a\n", 8),
        QByteArray("\xFF\xD8\xFF", 3),
        QByteArray("GIF8"),
        QByteArray("BM"),
    };
    for (const QByteArray& signature : signatures)
        if (bytes.startsWith(signature))
            return true;
    return false;
}

bool IsReference(QStringView AttributeName) {
    return LocalName(AttributeName).compare(u"href", Qt::CaseInsensitive) == 0;
}

// False when Element must be left out as a whole: an image that is not inline raster data.
bool ElementStaysInside(QStringView Element, const QXmlStreamAttributes& Attributes) {
    if (LocalName(Element).compare(u"image", Qt::CaseInsensitive) != 0)
        return true;
    for (const QXmlStreamAttribute& attribute : Attributes)
        if (IsReference(attribute.qualifiedName()) && !IsInlineRasterImage(attribute.value()))
            return false;
    return true;
}

bool AttributeStaysInside(QStringView Element, const QXmlStreamAttribute& Attribute) {
    const QStringView value = Attribute.value();
    if (IsReference(Attribute.qualifiedName())) {
        const bool image = LocalName(Element).compare(u"image", Qt::CaseInsensitive) == 0;
        return IsLocalReference(value) || (image && IsInlineRasterImage(value));
    }
    if (LocalName(Attribute.qualifiedName()).compare(u"style", Qt::CaseInsensitive) == 0)
        return StyleStaysInside(value);
    return UrlsStayInside(value);
}

bool IsBase64(char C) {
    return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') || C == '+' ||
           C == '/' || C == '=';
}

// Inline pictures are most of a large document, and the XML reader and writer would copy them
// character by character, twice over. The long tail of every inline base64 run that ends a
// quoted value is set aside behind a marker no file can guess and put back afterwards: base64
// characters cannot change the document's structure wherever they go, the head left in place
// is what the image check reads, and a run that ends at a quote holds the value's last
// "base64,".
class TInlineData {
public:
    // Runs shorter than this stay where they are.
    static constexpr qsizetype SetAsideFrom = 4096;
    static constexpr qsizetype HeadKept = 64;

    QByteArray SetAside(const QByteArray& Svg) {
        std::random_device random;
        marker_ =
            "@" + QByteArray::number(static_cast<qulonglong>(random()) << 32 | random(), 16) + "-";
        QByteArray out;
        out.reserve(Svg.size() / 4);
        static const QByteArray start = "base64,";
        qsizetype copied = 0;
        for (qsizetype at = Svg.indexOf(start); at >= 0; at = Svg.indexOf(start, at + 1)) {
            const qsizetype run = at + start.size();
            qsizetype end = run;
            while (end < Svg.size() && IsBase64(Svg[end]))
                ++end;
            if (end - run < SetAsideFrom || end == Svg.size() ||
                (Svg[end] != '"' && Svg[end] != '\''))
                continue;
            out.append(Svg.constData() + copied, run + HeadKept - copied);
            tails_.push_back(Svg.mid(run + HeadKept, end - run - HeadKept));
            out.append(marker_ + QByteArray::number(tails_.size() - 1) + "@");
            copied = end;
            at = end;
        }
        if (copied == 0)
            return Svg;
        out.append(Svg.constData() + copied, Svg.size() - copied);
        return out;
    }

    // Each marker in Svg replaced by its tail; markers of images left out are simply absent.
    QByteArray PutBack(const QByteArray& Svg) const {
        if (tails_.empty())
            return Svg;
        QByteArray out;
        qsizetype copied = 0;
        for (qsizetype at = Svg.indexOf(marker_); at >= 0; at = Svg.indexOf(marker_, copied)) {
            const qsizetype number = at + marker_.size();
            const qsizetype close = Svg.indexOf('@', number);
            bool ok = false;
            const qsizetype index =
                close < 0 ? -1 : Svg.mid(number, close - number).toLongLong(&ok);
            if (!ok || index < 0 || index >= static_cast<qsizetype>(tails_.size()))
                break;
            out.append(Svg.constData() + copied, at - copied);
            out.append(tails_[static_cast<size_t>(index)]);
            copied = close + 1;
        }
        out.append(Svg.constData() + copied, Svg.size() - copied);
        return out;
    }

private:
    QByteArray marker_;
    std::vector<QByteArray> tails_;
};

} // namespace

std::optional<QByteArray> ConfineSvg(const QByteArray& Svg) {
    TInlineData inlineData;
    const QByteArray document = inlineData.SetAside(Svg);
    QXmlStreamReader reader(document);
    // Names are copied as written: the SVG renderer looks attributes up by prefixed name
    // ("xlink:href"), so prefixes must survive, and namespace declarations pass as attributes.
    reader.setNamespaceProcessing(false);
    QByteArray out;
    QXmlStreamWriter writer(&out);
    writer.writeStartDocument();
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            const QString element = reader.qualifiedName().toString();
            const QXmlStreamAttributes attributes = reader.attributes();
            if (!ElementStaysInside(element, attributes)) {
                reader.skipCurrentElement();
                break;
            }
            writer.writeStartElement(element);
            for (const QXmlStreamAttribute& attribute : attributes)
                if (AttributeStaysInside(element, attribute))
                    writer.writeAttribute(attribute.qualifiedName().toString(),
                                          attribute.value().toString());
            if (LocalName(element).compare(u"style", Qt::CaseInsensitive) == 0) {
                // A style sheet is judged whole, elements inside it flattened to their text.
                const QString sheet =
                    reader.readElementText(QXmlStreamReader::IncludeChildElements);
                if (StyleStaysInside(sheet))
                    writer.writeCharacters(sheet);
                writer.writeEndElement();
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            writer.writeEndElement();
            break;
        case QXmlStreamReader::Characters:
            writer.writeCharacters(reader.text().toString());
            break;
        default:
            // The document type (and the entities it declares), entity references left
            // unresolved, processing instructions and comments are not copied.
            break;
        }
    }
    if (reader.hasError())
        return std::nullopt;
    writer.writeEndDocument();
    return inlineData.PutBack(out);
}
